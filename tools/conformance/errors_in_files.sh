#!/usr/bin/env bash
# The parser's second pass over library files with an error put in, for each
# tier:
#   tools/conformance/errors_in_files.sh [FILES]
# FILES library files (0 or none: all) of that tier's interpreter become cases
# (tools/conformance/errors_in_files.py: an error appended, one in the middle,
# one at the end of a long function or class body). The interpreter's records
# (tools/conformance/oracle.py) and the front end's (frontend_dump) are compared
# by tools/conformance/broken_compare.py --strict: every message and position
# must agree. The front end's records must also be the same when its second
# pass reads every statement again instead of screening them
# (frontend_dump --every-statement), and screen_check runs the screen against
# reading every statement again, statement by statement, over the whole
# library. The corpus and the interpreter's records are cached in the build
# folder, keyed by the scripts, the count and the library.
set -euo pipefail
files=${1:-0}
. "$(dirname "$0")/paths.sh"
screen=$build/tests/conformance/screen_check

need_built "errors in files" "$driver" "$screen"

status=0
for minor in 12 13 14; do
  stdlib=$(realpath "$("$pyref" --stdlib "$minor")")
  work=$build/robust/errors_in_files/3.$minor-$files
  key=$(cat "$here/errors_in_files.py" "$here/oracle.py" <(echo "$files $stdlib") | sha256sum | cut -c1-16)
  if [ ! -s "$work/done-$key" ]; then
    rm -rf "$work" && mkdir -p "$work"
    "$pyref" --minor "$minor" "$here/errors_in_files.py" --out "$work" --files "$files" --stdlib "$stdlib"
    "$pyref" --minor "$minor" "$here/oracle.py" --files "$work/oracle.jsonl" "$work/list.txt"
    echo done > "$work/done-$key"
  fi
  "$driver" --minor "$minor" --list "$work/list.txt" > "$work/ours.jsonl"
  "$driver" --minor "$minor" --every-statement --list "$work/list.txt" > "$work/every.jsonl"
  if ! cmp -s "$work/ours.jsonl" "$work/every.jsonl"; then
    echo "errors in files, Python 3.$minor: the screened second pass and the one reading every statement differ:"
    diff "$work/ours.jsonl" "$work/every.jsonl" | head -20
    status=1
  fi
  "$pyref" --minor 12 "$here/broken_compare.py" --label "errors in library files, Python 3.$minor" \
    --minor "$minor" --oracle "$work/oracle.jsonl" --ours "$work/ours.jsonl" --origins "$work/origins.jsonl" \
    --strict || status=1
  find "$stdlib" -name '*.py' | LC_ALL=C sort > "$work/library.txt"
  "$screen" --minor "$minor" --list "$work/library.txt" --show 5 || status=1
done
exit $status
