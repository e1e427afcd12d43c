"""Lambdas assigned to names, attributes and subscripts."""
f = lambda: 0
f = lambda x: x * 2
f.x = lambda: 0
f[0] = lambda: 0
a = b = lambda: 0
f, g = lambda: 0, 1
f: Callable = lambda: 0
class C:
    f = lambda self: 0
f = (lambda: 0)
x = [lambda: 0]
