"""A star import: names it may define, and __all__."""
from collections import *
from os.path import join
import re


def f():
    return OrderedDict


print(deque, undefined_here)
__all__ = ["f", "join", "Counter"]
