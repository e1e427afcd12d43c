"""Comparisons with None, True, False and types; negated tests."""
x == None
x != None
None == x
None != None
x == True
False != x
True == False
x == y == None
None == x == y
a < None == b
'a' == None
x == None or y != None
if x == None: pass
y = (x == True)
x is None
x is not True
not x in y
not x is y
not x.a in y
not (x in y)
not x in y in z
not x is not y
not x == y
if not x in y and z: pass
type(a) == type(b)
type(a) != type(b)
type(a) is type(b)
type(a) == int
x == int
int == x
x.dtype == int
type(x) == y.dtype
x == builtins.int
isinstance(a, int)
x == int == str
