é = 1; 名前 = 2; xé = é + 名前
n = 0xFF + 0o17 + 0b101 + 1_000 + 1e5 + 1E+5 + 1.e5 + .5j + 10J + 0_0 + 00
x = 1 if y else 2; z = [1for _ in y]
a = b \
    + c
s = 'a\'b' + "c\"d" + '''e'f''g''' + 'a\
b'
r = a @ b @= c -> d ... :: x ** y //= z != w <= v >= u << t >> s
if x:
    pass
  # comment at another indentation

    pass
