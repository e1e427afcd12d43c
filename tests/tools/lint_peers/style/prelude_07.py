__all__ = []
__version__ = '1'
import a
