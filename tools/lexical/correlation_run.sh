#!/usr/bin/env bash
# The scope correlation run of one tier:
#   tools/lexical/correlation_run.sh MINOR [COUNT [SEED [STEP]]]
# 1. Runs lexical_dump (the correlation walk and the binding analysis) over
#    Python 3.MINOR's standard library and over two generated corpora: the
#    scope-heavy programs of the symbol-table run (tools/conformance/
#    symtable_corpus.py: its fixed programs and COUNT random ones from SEED)
#    and COUNT programs from SEED that pile up scopes of one name on one line,
#    scopes in annotations, class-level comprehensions and type parameters
#    (correlation_corpus.py). Every scope of every file that compiles must
#    correlate and every scope the table links must be met; the only failure
#    allowed is a type parameter's bound or default written below the
#    parameter, at 3.13 and 3.14, which the summary lines count.
# 2. Compares the binding class of every read with how the interpreter's
#    compiler loads that name (load_kinds.py, classes_compare.py), over every
#    STEP-th file of the library and the second corpus.
# CI runs the defaults (COUNT 600, SEED 14, STEP 5); STEP 1 and a larger COUNT
# run everything. The interpreter's loads are cached in the build folder,
# keyed by the scripts and the inputs.
set -euo pipefail
minor=$1
count=${2:-600}
seed=${3:-14}
step=${4:-5}
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
driver=$build/tests/conformance/lexical_dump
pyref=$root/tools/pyref
here=$root/tools/lexical

[ -x "$driver" ] || { echo "correlation 3.$minor: $driver is not built"; exit 1; }
stdlib=$("$pyref" --stdlib "$minor")
[ -d "$stdlib" ] || { echo "correlation 3.$minor: no standard library at $stdlib"; exit 1; }
stdlib=$(realpath "$stdlib")

work=$build/lexical/correlation-3.$minor
mkdir -p "$work"
find "$stdlib" -name '*.py' -not -path '*/site-packages/*' | LC_ALL=C sort > "$work/list"
"$pyref" --minor 12 "$root/tools/conformance/symtable_corpus.py" --out "$work/corpus.bundle" \
  --count "$count" --seed "$seed"
"$pyref" --minor 12 "$here/correlation_corpus.py" --out "$work/scopes.bundle" --count "$count" --seed "$seed"

status=0
echo "standard library:"
"$driver" --minor "$minor" --list "$work/list" || status=1
echo "symbol-table corpus ($count random, seed $seed):"
"$driver" --minor "$minor" --bundle "$work/corpus.bundle" || status=1
echo "scope corpus ($count random, seed $seed):"
"$driver" --minor "$minor" --bundle "$work/scopes.bundle" || status=1

# The interpreter's loads of one input set, computed once per content.
loads() {
  local name=$1 kind=$2 input=$3
  local key
  key=$(cat "$here/load_kinds.py" "$input" | sha256sum | cut -c1-16)
  local out=$work/loads-$name-$key.txt
  if [ ! -s "$out.done" ]; then
    rm -f "$work"/loads-"$name"-*
    "$pyref" --minor "$minor" "$here/load_kinds.py" "--$kind" "$input" > "$out"
    echo done > "$out.done"
  fi
  echo "$out"
}
awk -v step="$step" 'NR % step == 1 || step == 1' "$work/list" > "$work/sample"
skip=()
[ "$minor" -ge 14 ] && skip=(--skip-annotations)
"$driver" --minor "$minor" --classes --list "$work/sample" > "$work/classes.library.txt" || true
"$driver" --minor "$minor" --classes --bundle "$work/scopes.bundle" > "$work/classes.scopes.txt" || true
"$pyref" --minor 12 "$here/classes_compare.py" --ours "$work/classes.library.txt" \
  --theirs "$(loads library list "$work/sample")" "${skip[@]}" \
  --label "binding classes against the 3.$minor compiler's loads, every ${step}th library file" || status=1
"$pyref" --minor 12 "$here/classes_compare.py" --ours "$work/classes.scopes.txt" \
  --theirs "$(loads scopes bundle "$work/scopes.bundle")" "${skip[@]}" \
  --label "binding classes against the 3.$minor compiler's loads, scope corpus" || status=1
exit $status
