if x:
    y = 1 + \
2
    \
z = 3
def f(a,
  b):
      return a
