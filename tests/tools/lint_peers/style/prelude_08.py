__all__: list = []
import a
