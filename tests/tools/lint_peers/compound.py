"""Statements sharing lines: colons, semicolons, a trailing semicolon."""
import os; import sys
x = 1; y = 2;
if x: y = 3
while False: pass
for i in range(3): print(i)
try: pass
except ValueError: pass
class C: pass
with open(os.devnull) as f: f.read()
d = {"k": 1}; e = lambda: 0
s = "é€"; t = 1
print(sys, d, e, s, t);
