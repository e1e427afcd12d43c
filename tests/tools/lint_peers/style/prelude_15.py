with x:
    pass
import a
