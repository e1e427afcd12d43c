"""Undefined names, global, nonlocal, del, class scopes and comprehensions."""
import math


def reads_later():
    return defined_later, math.pi


defined_later = 1


def local_before_assignment():
    print(defined_later)
    defined_later = 2
    return defined_later


def counter_global():
    global counter_value
    counter_value += 1


def outer():
    count = 0

    def inner():
        nonlocal count
        count = count + 1
        return count
    return inner


class Config:
    setting = 1
    doubled = setting * 2
    names = [n for n in range(setting)]

    def method(self):
        return setting, __class__, __qualname__


print(__file__, __name__, WindowsError, undefined_one)
squares = [y for y in range(10) if y]
print(y)
gen = (z for z in squares)
values = {k: v for k, v in zip(squares, squares)}
[w := 1 for _ in range(2)]
print(w)
removed = 1
del removed
print(removed)
del never_bound
if squares:
    del squares
print(squares)

try:
    unicode
except NameError:
    unicode = str

try:
    import readline
except ImportError:
    readline = None


def handler_scope():
    try:
        pass
    except ValueError as problem:
        print(problem)
    return problem


lambda_value = lambda a, b=undefined_default: a + b + free_name


def nonlocal_after_del():
    x = 1
    del x

    def inner():
        nonlocal x
        x = 2
    inner()
    return x  # 2 when run: the nonlocal refers to the x deleted above


def nonlocal_of_handler_name():
    try:
        raise ValueError
    except ValueError as err:
        pass

    def inner():
        nonlocal err
        err = 2
    inner()
    return err  # 2 when run


def bound_by_nested_nonlocal():
    def inner():
        nonlocal late
        late = 3
    inner()
    print(late)  # prints 3 when run
    del late


class ClassCell:
    def method(self):
        nonlocal __class__
        __class__ = ClassCell  # sets the cell that super() reads
        return super().__repr__()


def del_of_builtin():
    del len  # UnboundLocalError when run: the del makes len local


class DelOfModuleName:
    del math  # NameError when run: the class body does not bind math


looped = 1
while not looped:
    del looped
for _ in ():
    del looped
print(looped)  # prints 1 when run; pyflakes takes the del in the for body as done
global declared_at_module_level
print(declared_at_module_level, __path__)  # NameError when run: neither is bound
