import os
os.environ['A'] = '1'
import a  # kept in the prelude by the os.environ change above
