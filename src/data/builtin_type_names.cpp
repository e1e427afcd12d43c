// The built-in names that stand for types in a type comparison: an embedded
// text of CR LF-ended lines, one name per line.
#include "data/builtin_type_names.hpp"

namespace qm {

// Each name, the last included, is followed by CR LF, so splitting on that pair leaves no partial
// line. Names run in byte order: the upper-case exception classes from ArithmeticError to
// ZeroDivisionError come before the lower-case classes from bool to zip. Only classes are listed,
// so constants such as None or True and functions such as len are absent, unlike
// LEXICAL_BUILTINS_TEXT. WindowsError is here but not there. Each line holds a bare name with no
// spaces.
const std::string_view BUILTIN_TYPE_NAMES_TEXT =
    "ArithmeticError\r\nAssertionError\r\nAttributeError\r\nBaseException\r\nBaseExceptionGroup\r\n"
    "BlockingIOError\r\nBrokenPipeError\r\nBufferError\r\nBytesWarning\r\nChildProcessError\r\n"
    "ConnectionAbortedError\r\nConnectionError\r\nConnectionRefusedError\r\nConnectionResetError\r\n"
    "DeprecationWarning\r\nEOFError\r\nEncodingWarning\r\nEnvironmentError\r\nException\r\n"
    "ExceptionGroup\r\nFileExistsError\r\nFileNotFoundError\r\nFloatingPointError\r\n"
    "FutureWarning\r\nGeneratorExit\r\nIOError\r\nImportError\r\nImportWarning\r\n"
    "IndentationError\r\nIndexError\r\nInterruptedError\r\nIsADirectoryError\r\nKeyError\r\n"
    "KeyboardInterrupt\r\nLookupError\r\nMemoryError\r\nModuleNotFoundError\r\nNameError\r\n"
    "NotADirectoryError\r\nNotImplementedError\r\nOSError\r\nOverflowError\r\n"
    "PendingDeprecationWarning\r\nPermissionError\r\nProcessLookupError\r\nRecursionError\r\n"
    "ReferenceError\r\nResourceWarning\r\nRuntimeError\r\nRuntimeWarning\r\nStopAsyncIteration\r\n"
    "StopIteration\r\nSyntaxError\r\nSyntaxWarning\r\nSystemError\r\nSystemExit\r\nTabError\r\n"
    "TimeoutError\r\nTypeError\r\nUnboundLocalError\r\nUnicodeDecodeError\r\nUnicodeEncodeError\r\n"
    "UnicodeError\r\nUnicodeTranslateError\r\nUnicodeWarning\r\nUserWarning\r\nValueError\r\n"
    "Warning\r\nWindowsError\r\nZeroDivisionError\r\nbool\r\nbytearray\r\nbytes\r\nclassmethod\r\n"
    "complex\r\ndict\r\nenumerate\r\nfilter\r\nfloat\r\nfrozenset\r\nint\r\nlist\r\nmap\r\n"
    "memoryview\r\nobject\r\nproperty\r\nrange\r\nreversed\r\nset\r\nslice\r\nstaticmethod\r\nstr\r\n"
    "super\r\ntuple\r\ntype\r\nzip\r\n";

}  // namespace qm
