import sys
sys.path.append('x')
sys.path.extend(['y'])
import a  # kept in the prelude by the sys.path change above
