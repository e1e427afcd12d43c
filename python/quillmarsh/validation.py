"""The interpreter's own verdict on a file the native core refuses."""


def compile_error_tuple(source, path):
    """None when `source` compiles, else (line or 1, offset or 0, message)."""
    try:
        compile(source, path, "exec", dont_inherit=True)
    except (SyntaxError, ValueError) as error:
        if isinstance(error, SyntaxError):
            return (error.lineno or 1, error.offset or 0, error.msg)
        return (1, 0, str(error))
    return None
