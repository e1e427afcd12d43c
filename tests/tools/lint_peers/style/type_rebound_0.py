"""A type comparison where the name may be rebound."""
type = 3
type(a) == type(b)
