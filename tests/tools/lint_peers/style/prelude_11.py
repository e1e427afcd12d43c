try:
    import a
except ImportError:
    a = None
import b
