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
# A format without placeholders leaves a dict or a list unused and runs
# ('hello' % [name] is 'hello'); the peer wants a mapping instead of the list.
print('hello' % {}, 'hello' % dict(), 'hello' % locals(), 'hello' % {'k': 1})
print('hello' % [name])
# An operand of a kind the tree does not show is taken for one value: this
# raises TypeError (not all arguments converted) when run.
print("no placeholders here" % name)
# After a "*" argument an argument's index depends on what is unpacked:
# "{}".format(*[], 2) is "2".
print("{}".format(*[], 2))
# 1, 1.0 and True are one key, so are 0 and False: the dictionary keeps one
# entry ({1: "a", 1.0: "b", True: "c"} == {1: "c"}); the peer reports the
# first key too.
d = {1: "a", 1.0: "b", True: "c"}
d = {0: "a", False: "b"}
# So are -1 and -1.0, and "a" and f"a" ({-1: "a", -1.0: "b"} == {-1: "b"});
# the peer does not compare signed numbers or f-strings.
d = {-1: "a", -1.0: "b"}
d = {"a": 1, f"a": 2}
# typing.get_type_hints refuses a string annotation that starts with white
# space (an unexpected indent) and reads one that ends with it.


def annotated(p: " int", q: "int ") -> None:
    pass
