#!/usr/bin/env bash
# The whole check road over the standard library of one interpreter:
#   tools/check_road/stdlib.sh MINOR
# Runs check_dump (all rule groups, under the strict and the standard profile)
# over every file and checks its records against the interpreter's verdicts
# (compare.py), which also counts the findings per code. The verdicts are
# cached in the build folder, keyed by the oracle script and the file list.
set -euo pipefail
minor=$1
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
driver=$build/tests/conformance/check_dump
pyref=$root/tools/pyref
here=$root/tools/check_road

[ -x "$driver" ] || { echo "check road 3.$minor: $driver is not built"; exit 1; }
stdlib=$("$pyref" --stdlib "$minor")
[ -d "$stdlib" ] || { echo "check road 3.$minor: no standard library at $stdlib"; exit 1; }
stdlib=$(realpath "$stdlib")

work=$build/check_road/3.$minor
mkdir -p "$work"
find "$stdlib" -name '*.py' -not -path '*/site-packages/*' | LC_ALL=C sort > "$work/list"
key=$(cat "$here/oracle.py" "$work/list" | sha256sum | cut -c1-16)
oracle=$work/oracle-$key.jsonl
if [ ! -s "$oracle" ]; then
  rm -f "$work"/oracle-*
  "$pyref" --minor "$minor" "$here/oracle.py" "$work/list" "$oracle.tmp"
  mv "$oracle.tmp" "$oracle"
fi

status=0
for profile in strict standard; do
  "$driver" --minor "$minor" --settings "{\"profile\": \"$profile\"}" --list "$work/list" > "$work/ours-$profile.jsonl"
  "$pyref" --minor 12 "$here/compare.py" --label "check road, 3.$minor standard library, $profile" \
    --profile "$profile" "$oracle" "$work/ours-$profile.jsonl" || status=1
done
exit $status
