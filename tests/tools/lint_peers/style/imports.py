"""Several imports on one line."""
import os, sys
import os
import sys
from os import path, sep
if x:
    import a, b
import a.b as c, d
