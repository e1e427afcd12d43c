"""Bare excepts with and without a bare raise."""
try:
    f()
except:
    pass
try:
    f()
except:
    log()
    raise
try:
    f()
except:
    if bad:
        raise
try:
    f()
except Exception:
    pass
try:
    f()
except ValueError:
    pass
except:
    raise
try:
    f()
except:  # c
    pass
