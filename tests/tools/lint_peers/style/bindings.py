"""The ambiguous names l, O and I in every binding form."""
l = 1
O = 1
I = 1
l += 1
l: int = 1
l, m = 1, 2
(l, m) = p
[a, *O] = p
for l in x: pass
for i, l in enumerate(x): pass
with f() as l: pass
with f() as (a, l): pass
(l := 1)
[0 for l in x]
{l: 0 for l in x}
def f(l): pass
def f(a, *O, **I): pass
def f(*, l=1): pass
lambda l: l
def l(): pass
async def O(): pass
class I: pass
def f():
    global l
    l = 1
def f():
    l = 1
    def g():
        nonlocal l
try:
    pass
except E as l:
    pass
import l
import m as l
from m import x as l
del l
x.l = 1
print(l)
match x:
    case [l]: pass
match x:
    case {'a': 1, **O}: pass
l = O = I = 0
if True: l = 1
