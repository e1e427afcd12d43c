@d
class C: pass
import a
