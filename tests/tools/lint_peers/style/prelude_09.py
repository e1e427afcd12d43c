VERSION = '1'
import a
