"""Exception names, grouped del targets, annotations without a value."""
from asyncio import sleep
from typing import cast, Union  # a type comment below is the only use of Union
from typing import (  # names on their own lines, used only in a type comment
    Dict,
    Optional as Maybe,
)
import os


def handler_after_used_binding():
    e = 1
    print(e)
    try:
        pass
    except ValueError as e:
        pass
    return e


def handler_rebinds_its_name():
    try:
        pass
    except ValueError as e:
        e = 1
        raise TypeError from e


def handler_rebinds_unread():
    try:
        pass
    except ValueError as e:
        e = 1


def handler_name_is_local():
    print(os)  # UnboundLocalError when run: the handler below makes os local
    try:
        pass
    except ValueError as os:
        pass


def read_after_the_handler():
    try:
        raise ValueError
    except ValueError as os:
        pass
    return os  # UnboundLocalError when run; pyflakes reads the module's os


def capture_is_local(value):
    print(os)  # UnboundLocalError when run: the capture below makes os local
    match value:
        case os:
            return os


def walrus_target_is_local():
    print(os)  # UnboundLocalError when run: the := below makes os local
    return [(os := item) for item in ()]


def del_in_a_block(flag):
    w = 1
    if flag:
        del w
        print(w)  # UnboundLocalError whenever it runs; pyflakes reads no del in an if
    return w


def grouped_del():
    a, b, c = 1, 2, 3
    del (a, [b, (c)])
    d = 1
    del (d,)


class Waiter:
    sleep: int
    os: int

    def __init__(self, sleep=sleep, sep=os.sep):
        self.sleep = sleep
        self.sep = sep


class Annotated:
    x: int
    y = x


def annotated_local():
    z: int
    return z


value: int
print(value)
w = 1  # type: Union[int, str]
table = {}  # type: Dict[str, Maybe[int]]
print(table)
print(cast(Undefined, w))
del Ellipsis  # NameError when run: the builtin is no name of the module; pyflakes holds it as one
del __cached__  # runs: every module has __cached__, which pyflakes does not know
if table:
    del table
    del table  # NameError whenever it runs; pyflakes keeps the name after a del in an if


class DelOfOwnAnnotations:
    x: int
    del __annotations__  # runs: the body annotates, so its namespace has __annotations__; pyflakes does not know it
