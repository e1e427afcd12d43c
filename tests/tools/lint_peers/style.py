"""Comparisons, bare excepts, lambdas, ambiguous names, late imports."""
import os, sys
x = None
print(os, sys)
if x == None or x != None:
    pass
if x == True or False != x:
    pass
if not x in [1] and not x is None:
    pass
if type(x) == type(1) or type(x) is int:
    pass
try:
    pass
except:
    pass
f = lambda: 0
l = 1
O = 2
I = 3


def l():
    pass


class I:
    pass


import json
print(json, f, l, O, I)
