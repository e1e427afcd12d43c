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


class DelOfOwnAnnotations:
    x: int
    del __annotations__  # runs: the body annotates, so its namespace has __annotations__; pyflakes does not know it
