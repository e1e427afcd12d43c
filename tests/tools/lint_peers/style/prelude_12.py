try:
    import a
except ImportError:
    a = None
x = 1
try:
    import b
except ImportError:
    pass
import c
