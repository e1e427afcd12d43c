if TYPE_CHECKING:
    import a
import b
