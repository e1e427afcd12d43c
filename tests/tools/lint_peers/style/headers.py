"""One-line compound statements of every kind."""
if x: y = 1
if x:
    pass
elif y: z = 1
if x:
    pass
else: z = 1
while x: x -= 1
for a in b: print(a)
for a in b:
    pass
else: c()
try: f()
except E: pass
try:
    f()
finally: g()
with a as b: c()
class C: pass
class C: ...
class C(B): ...  # c
class C: ...; x = 1
def f(): return 1
async def f(): await g()
async def f():
    async with a: pass
async def f():
    async for a in b: pass
def f(a: int) -> None: ...
x: int = 1
d = {a: b}; e = x[1:2]
f = lambda: 0
if x: f = lambda: (yield)
match x:
    case 1: pass
    case _:
        pass
match(x)
match = 1
x = f'{a:>{b}};'
if x: y = 1; z = 2
