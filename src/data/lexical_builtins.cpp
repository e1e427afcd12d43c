// The builtin names that a read may reach without any binding in the module:
// an embedded text of LF-ended lines, one name per line, in the order the
// binding analysis and the compatibility checks were given them.
#include "data/lexical_builtins.hpp"

namespace qm {

// Lines end with LF alone, unlike the CR LF of BUILTIN_TYPE_NAMES_TEXT, so splitting this text on
// CR LF finds no separator at all. The order is byte order: upper-case names come first, then
// underscore names such as __build_class__ and __name__, since '_' sorts between 'Z' and 'a', then
// lower-case names. Besides classes, it holds the constants False, None, True, Ellipsis,
// NotImplemented and __debug__, module attributes such as __doc__ and __spec__, and functions such
// as len and print. The last line, zip, also ends with LF.
const std::string_view LEXICAL_BUILTINS_TEXT =
    "ArithmeticError\nAssertionError\nAttributeError\nBaseException\nBaseExceptionGroup\n"
    "BlockingIOError\nBrokenPipeError\nBufferError\nBytesWarning\nChildProcessError\n"
    "ConnectionAbortedError\nConnectionError\nConnectionRefusedError\nConnectionResetError\n"
    "DeprecationWarning\nEOFError\nEllipsis\nEncodingWarning\nEnvironmentError\nException\n"
    "ExceptionGroup\nFalse\nFileExistsError\nFileNotFoundError\nFloatingPointError\nFutureWarning\n"
    "GeneratorExit\nIOError\nImportError\nImportWarning\nIndentationError\nIndexError\n"
    "InterruptedError\nIsADirectoryError\nKeyError\nKeyboardInterrupt\nLookupError\nMemoryError\n"
    "ModuleNotFoundError\nNameError\nNone\nNotADirectoryError\nNotImplemented\nNotImplementedError\n"
    "OSError\nOverflowError\nPendingDeprecationWarning\nPermissionError\nProcessLookupError\n"
    "RecursionError\nReferenceError\nResourceWarning\nRuntimeError\nRuntimeWarning\nStopAsyncIteration\n"
    "StopIteration\nSyntaxError\nSyntaxWarning\nSystemError\nSystemExit\nTabError\nTimeoutError\nTrue\n"
    "TypeError\nUnboundLocalError\nUnicodeDecodeError\nUnicodeEncodeError\nUnicodeError\n"
    "UnicodeTranslateError\nUnicodeWarning\nUserWarning\nValueError\nWarning\nZeroDivisionError\n"
    "__build_class__\n__debug__\n__doc__\n__import__\n__loader__\n__name__\n__package__\n__spec__\nabs\n"
    "aiter\nall\nanext\nany\nascii\nbin\nbool\nbreakpoint\nbytearray\nbytes\ncallable\nchr\n"
    "classmethod\ncompile\ncomplex\ncopyright\ncredits\ndelattr\ndict\ndir\ndivmod\nenumerate\neval\n"
    "exec\nexit\nfilter\nfloat\nformat\nfrozenset\ngetattr\nglobals\nhasattr\nhash\nhelp\nhex\nid\n"
    "input\nint\nisinstance\nissubclass\niter\nlen\nlicense\nlist\nlocals\nmap\nmax\nmemoryview\nmin\n"
    "next\nobject\noct\nopen\nord\npow\nprint\nproperty\nquit\nrange\nrepr\nreversed\nround\nset\n"
    "setattr\nslice\nsorted\nstaticmethod\nstr\nsum\nsuper\ntuple\ntype\nvars\nzip\n";

}  // namespace qm
