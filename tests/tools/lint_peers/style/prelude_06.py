import os
print(os)
import a
