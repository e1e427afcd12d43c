# Compiles the module in the file argv[1] and prints, one per line, the line
# numbers of the syntax warnings whose message contains argv[2].
import sys
import warnings

with open(sys.argv[1], encoding="utf-8") as f:
    source = f.read()
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    compile(source, sys.argv[1], "exec")
for w in caught:
    if issubclass(w.category, SyntaxWarning) and sys.argv[2] in str(w.message):
        print(w.lineno)
