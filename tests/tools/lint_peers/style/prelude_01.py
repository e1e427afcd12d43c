"""Doc."""
"""More."""
import os
