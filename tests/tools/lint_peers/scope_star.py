"""A star import read from module level, a class body and a method, with __all__."""
from os.path import *
import sys


class Inner:
    value = sep

    def method(self):
        return digits


print(join, undefined_anywhere, sys)
__all__ = ["join", "maybe_from_star"]
