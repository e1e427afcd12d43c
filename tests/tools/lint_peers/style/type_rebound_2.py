"""A type comparison where the name may be rebound."""
int = 1
x == int
