"""A stand-in of the quillmarsh package for the native module's tests; never shipped."""
