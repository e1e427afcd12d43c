"""Redefinitions, decorators, overloads, loops and unused locals."""
import os
import functools
from typing import overload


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
    [g, *h] = make()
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
