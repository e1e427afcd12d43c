"""Semicolons with and without a statement after them."""
x = 1;
x = 1; y = 2
x = 1; y = 2;
x = 1;  # c
f(a[1:2]); g()
x = (1,
     2);
def f():
    return 1;
