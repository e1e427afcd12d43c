#!/usr/bin/env bash
# The front-end conformance test of one tier:
#   tools/conformance/run.sh MINOR
# Runs the interpreter of Python 3.MINOR (tools/pyref) and the frontend_dump
# driver over that interpreter's standard library, whole files and every
# top-level simple statement alone, and compares the records. The required
# agreement per corpus comes from tools/conformance/thresholds.txt (100% on
# both corpora); QM_CONFORMANCE_STRICT=0 reports the rates without failing.
# The interpreter's records are cached in the build folder (the standard
# library does not change), keyed by the oracle script and the file list.
set -euo pipefail
minor=$1
. "$(dirname "$0")/paths.sh"

need_built "conformance 3.$minor" "$driver"

stdlib=$("$pyref" --stdlib "$minor")
[ -d "$stdlib" ] || { echo "conformance 3.$minor: no standard library at $stdlib (run scripts/install-deps)"; exit 1; }
stdlib=$(realpath "$stdlib")

work=$build/conformance/3.$minor
mkdir -p "$work"
find "$stdlib" -name '*.py' -not -path '*/site-packages/*' | LC_ALL=C sort > "$work/list"
key=$(cat "$here/oracle.py" "$work/list" | sha256sum | cut -c1-16)
oracle=$work/oracle-$key
if [ ! -s "$oracle.done" ]; then
  rm -f "$work"/oracle-*
  "$pyref" --minor "$minor" "$here/oracle.py" --files "$oracle.files.jsonl" \
    --snippets "$oracle.snippets.jsonl" --bundle "$oracle.bundle" --stdlib "$stdlib" "$work/list"
  echo done > "$oracle.done"
fi

"$driver" --minor "$minor" --list "$work/list" > "$work/ours.files.jsonl"
"$driver" --minor "$minor" --bundle "$oracle.bundle" > "$work/ours.snippets.jsonl"

threshold() {
  awk -v c="$1" -v m="$minor" '$1 == c && $2 == m { print $3 }' "$here/thresholds.txt"
}
files_min=$(threshold files); files_min=${files_min:-0}
snippets_min=$(threshold snippets); snippets_min=${snippets_min:-0}
if [ "${QM_CONFORMANCE_STRICT:-1}" = 0 ]; then files_min=0; snippets_min=0; fi

status=0
"$pyref" --minor 12 "$here/compare.py" --label "3.$minor standard library, whole files" \
  --oracle "$oracle.files.jsonl" --ours "$work/ours.files.jsonl" --min-rate "$files_min" || status=1
"$pyref" --minor 12 "$here/compare.py" --label "3.$minor standard library, top-level simple statements" \
  --oracle "$oracle.snippets.jsonl" --ours "$work/ours.snippets.jsonl" --min-rate "$snippets_min" || status=1
exit $status
