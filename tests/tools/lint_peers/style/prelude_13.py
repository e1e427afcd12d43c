def f(): pass
import a
from b import c
