import os
os.environ.setdefault('A', '1')
import a  # kept in the prelude by the os.environ change above
