#!/usr/bin/env bash
# The symbol-table conformance test of one tier:
#   tools/conformance/symtable_run.sh MINOR [COUNT [SEED]]
# Runs Python 3.MINOR's _symtable (tools/pyref, symtable_oracle.py) and
# `frontend_dump --symtable` over that interpreter's standard library and over
# the generated corpus of scope-heavy programs (symtable_corpus.py: its fixed
# programs and COUNT random ones from SEED; CI runs the default sample, a larger
# COUNT or other seeds run more), and compares them (symtable_compare.py): no
# difference may remain outside tools/conformance/symtable_allowed.txt. The
# interpreter's records are cached in the build folder, keyed by the scripts
# and the inputs.
set -euo pipefail
minor=$1
count=${2:-600}
seed=${3:-14}
. "$(dirname "$0")/paths.sh"

need_built "symtable 3.$minor" "$driver"
stdlib=$("$pyref" --stdlib "$minor")
[ -d "$stdlib" ] || { echo "symtable 3.$minor: no standard library at $stdlib (run scripts/install-deps)"; exit 1; }
stdlib=$(realpath "$stdlib")

work=$build/conformance/symtable-3.$minor
mkdir -p "$work"
find "$stdlib" -name '*.py' -not -path '*/site-packages/*' | LC_ALL=C sort > "$work/list"
"$pyref" --minor 12 "$here/symtable_corpus.py" --out "$work/corpus.bundle" --count "$count" --seed "$seed"

# The interpreter's records of one input set, computed once per content.
oracle() {
  local name=$1; shift
  local key
  key=$(cat "$here/symtable_oracle.py" "$here/oracle.py" "$@" | sha256sum | cut -c1-16)
  local out=$work/oracle-$name-$key.jsonl
  if [ ! -s "$out.done" ]; then
    rm -f "$work"/oracle-"$name"-*
    "$pyref" --minor "$minor" "$here/symtable_oracle.py" --out "$out" --stdlib "$stdlib" "--$name" "$1" >&2
    echo done > "$out.done"
  fi
  echo "$out"
}
files_oracle=$(oracle list "$work/list")
corpus_oracle=$(oracle bundle "$work/corpus.bundle")

"$driver" --minor "$minor" --symtable --list "$work/list" > "$work/ours.files.jsonl"
"$driver" --minor "$minor" --symtable --bundle "$work/corpus.bundle" > "$work/ours.corpus.jsonl"

status=0
"$pyref" --minor 12 "$here/symtable_compare.py" --minor "$minor" --allowed "$here/symtable_allowed.txt" \
  --label "symbol tables, 3.$minor standard library" --oracle "$files_oracle" \
  --ours "$work/ours.files.jsonl" || status=1
"$pyref" --minor 12 "$here/symtable_compare.py" --minor "$minor" --allowed "$here/symtable_allowed.txt" \
  --label "symbol tables, 3.$minor generated corpus ($count random, seed $seed)" --oracle "$corpus_oracle" \
  --ours "$work/ours.corpus.jsonl" || status=1
exit $status
