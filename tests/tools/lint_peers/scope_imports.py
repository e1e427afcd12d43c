"""Imports used and unused in every position, conditional imports and __all__."""
from __future__ import annotations
import os
import sys as system
import json, re
import xml.dom
import xml.sax
import email.mime as mime
from collections import OrderedDict, defaultdict as dd
from . import sibling
from .pkg import name
from typing import TYPE_CHECKING, List, Optional
import shutil
from shutil import which as shutil  # shutil is the function afterwards when run
import datetime
from datetime import datetime  # datetime is the class afterwards when run
from os import sep as sep  # never read; pyflakes reports the explicit re-export

try:
    import simplejson
except ImportError:
    simplejson = None

try:
    import cPickle as pickle
except ImportError:
    import pickle

if system.platform == "win32":
    import winreg
else:
    winreg = None

if TYPE_CHECKING:
    from decimal import Decimal
    import fractions


def uses(x: List[int]) -> Optional[str]:
    import textwrap
    import shlex
    print(re.sub, xml.dom, dd)
    return textwrap.dedent(str(x))


class Holder:
    import string
    value = string.digits

    def method(self):
        import glob
        return glob


def uses_fractions():
    import fractions  # the TYPE_CHECKING block never runs when the module does: this replaces nothing
    return fractions


def later() -> "Decimal":
    return pickle, simplejson, winreg, shutil, datetime


__all__ = ["uses", "Holder"]
__all__ += ["later", "OrderedDict"]
__all__.extend(["name", "not_defined_here"])
__all__.append("also_missing")
