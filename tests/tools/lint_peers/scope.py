"""Imports, undefined names, unused locals and redefinitions."""
import os
import sys
import json as j
from typing import List


def f():
    unused = 1
    (a, b) = 1, 2
    return undefined_name


def g():
    return List


def g():
    x: int
    return sys


def h():
    print(later)
    later = 1


class K:
    attribute = missing

    def m(self):
        return attribute


for os in range(3):
    pass
try:
    pass
except ValueError as err:
    pass
print(j)
__all__ = ["f", "nothere"]
try:
    from typing import Literal
except ImportError:
    Literal = None
mode: Literal["read", "write"] = "read"
