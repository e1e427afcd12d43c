"""Redefinitions, decorators, overloads, loops and unused locals."""
import os
import functools
import shlex
from typing import overload
from typing import overload as typed_overload


def helper():
    pass


def helper():
    pass


@functools.lru_cache()
def cached():
    pass


def cached():
    pass


@overload
def parse(value: int) -> int: ...


@overload
def parse(value: str) -> str: ...


def parse(value):
    return value


class Shape:
    def area(self):
        return 0

    def area(self):
        return 1

    @property
    def size(self):
        return 1

    @size.setter
    def size(self, value):
        pass


for os in range(3):
    pass


def locals_demo():
    a, b = 1, 2
    c, d = make()
    (e, f) = make()
    [g, *h] = make()  # h is never read; pyflakes exempts every unpacked name
    total = 0
    total += 1
    counter = 0
    counter = counter + 1
    _ignored = 1
    __ = 2
    unused_annotated: int
    annotated_value: int = 3
    with open("x") as handle:
        pass
    for i in range(3):
        pass
    try:
        pass
    except ValueError as err:
        pass
    except (TypeError, KeyError) as other:
        print(other)


def reads_locals():
    quiet = 1
    return locals()


def shadow_import():
    functools = None
    return functools


def make():
    return 1, 2


@typed_overload
def convert(value: int) -> int: ...


@typed_overload
def convert(value: str) -> str: ...


def convert(value):
    return value


try:
    from json import loads
except ImportError:
    pass


def loads(text):  # replaces the import whenever it ran
    return text


match 0:
    case shlex:  # the capture replaces the unused import: shlex is 0 afterwards
        pass


def fallback():
    return "general"


if __name__ == "__windows__":
    def fallback():  # runs only under that name; the call below otherwise runs the def above
        return "windows"
fallback()
