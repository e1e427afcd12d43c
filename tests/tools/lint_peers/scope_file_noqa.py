"""A file-level suppression comment of the other form, below the code it covers."""
import os

print(undefined_here)
# ruff: noqa: F401, F821
