import os
import sys
sys.path.insert(0, 'x')
import a  # kept in the prelude by the sys.path change above
