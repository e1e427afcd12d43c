"""Format strings, literal keys, comparisons, asserts and f-strings."""
name = "x"
print("%s %s" % (name,))
print("%(a)s" % {"b": 1})
print("%d" % (1, 2))
print("{0} {2}".format(1, 2))
print("{} {}".format(1))
print("{a}".format(b=1))
print(f"plain", f"{name}")
d = {"a": 1, "a": 2}
assert (name, 1)
if name is "x":
    pass
if 1 is not 2:
    pass
raise NotImplemented
print(f"é{name}", "é" is name)
