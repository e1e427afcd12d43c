"""A type comparison where the name may be rebound."""
def f(int):
    return x == int
