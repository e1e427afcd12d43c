#!/usr/bin/env bash
# The scope correlation run of one tier:
#   tools/lexical/correlation_run.sh MINOR [COUNT [SEED]]
# Runs lexical_dump (the correlation walk and the binding analysis) over
# Python 3.MINOR's standard library and over two generated corpora: the
# scope-heavy programs of the symbol-table run (tools/conformance/
# symtable_corpus.py: its fixed programs and COUNT random ones from SEED) and
# COUNT programs from SEED that pile up scopes of one name on one line, scopes
# in annotations, class-level comprehensions and type parameters
# (correlation_corpus.py). CI runs the default sample; a larger COUNT or other
# seeds run more. Every scope of every file that compiles must correlate and
# every scope the table links must be met; the only failure allowed is a type
# parameter's bound or default written below the parameter, at 3.13 and 3.14,
# which the summary lines count.
set -euo pipefail
minor=$1
count=${2:-600}
seed=${3:-14}
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
driver=$build/tests/conformance/lexical_dump
pyref=$root/tools/pyref

[ -x "$driver" ] || { echo "correlation 3.$minor: $driver is not built"; exit 1; }
stdlib=$("$pyref" --stdlib "$minor")
[ -d "$stdlib" ] || { echo "correlation 3.$minor: no standard library at $stdlib"; exit 1; }
stdlib=$(realpath "$stdlib")

work=$build/lexical/correlation-3.$minor
mkdir -p "$work"
find "$stdlib" -name '*.py' -not -path '*/site-packages/*' | LC_ALL=C sort > "$work/list"
"$pyref" --minor 12 "$root/tools/conformance/symtable_corpus.py" --out "$work/corpus.bundle" \
  --count "$count" --seed "$seed"
"$pyref" --minor 12 "$root/tools/lexical/correlation_corpus.py" --out "$work/scopes.bundle" \
  --count "$count" --seed "$seed"

status=0
echo "standard library:"
"$driver" --minor "$minor" --list "$work/list" || status=1
echo "symbol-table corpus ($count random, seed $seed):"
"$driver" --minor "$minor" --bundle "$work/corpus.bundle" || status=1
echo "scope corpus ($count random, seed $seed):"
"$driver" --minor "$minor" --bundle "$work/scopes.bundle" || status=1
exit $status
