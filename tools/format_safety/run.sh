#!/usr/bin/env bash
# The formatter's safety run of one tier:
#   tools/format_safety/run.sh MINOR [EVERY [WIDTH...]]
# Normalises the layout of every file of the interpreter's standard library
# (with EVERY, a fixed sample: every EVERY-th file) with format_dump, and has
# the interpreter of Python 3.MINOR check that each changed text compiles, keeps
# its ast.dump and its STRING and COMMENT tokens, and that normalising twice
# changes nothing (tools/format_safety/safety.py). With widths, the files are
# formatted (format_source) at each width instead, and each result is checked
# in the same way, for its comment lines, its line terminators and the lines
# left over the width, and that formatting it again at the width changes
# nothing. The prepared input bundle is
# cached in the build folder, keyed by the script, the sample and the file list.
set -euo pipefail
minor=$1
every=${2:-1}
shift $(($# < 2 ? $# : 2))
widths=("$@")
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
driver=$build/tests/conformance/format_dump
pyref=$root/tools/pyref
here=$root/tools/format_safety

[ -x "$driver" ] || { echo "format safety 3.$minor: $driver is not built"; exit 1; }
stdlib=$("$pyref" --stdlib "$minor")
[ -d "$stdlib" ] || { echo "format safety 3.$minor: no standard library at $stdlib"; exit 1; }
stdlib=$(realpath "$stdlib")

work=$build/format_safety/3.$minor-$every
mkdir -p "$work"
find "$stdlib" -name '*.py' -not -path '*/site-packages/*' | LC_ALL=C sort > "$work/list"
key=$(cat "$here/safety.py" "$root/tools/conformance/oracle.py" "$work/list" | sha256sum | cut -c1-16)
input=$work/in-$key.bundle
if [ ! -s "$input.done" ]; then
  rm -f "$work"/in-*
  "$pyref" --minor "$minor" "$here/safety.py" prepare --stdlib "$stdlib" --every "$every" "$work/list" "$input"
  echo done > "$input.done"
fi
if [ ${#widths[@]} -eq 0 ]; then
  "$driver" --minor "$minor" "$input" "$work/out.bundle"
  "$pyref" --minor "$minor" "$here/safety.py" check --same-lines "$input" "$work/out.bundle"
  exit 0
fi
outs=()
for w in "${widths[@]}"; do
  "$driver" --minor "$minor" --width "$w" "$input" "$work/out-$w.bundle"
  outs+=("$w" "$work/out-$w.bundle")
done
"$pyref" --minor "$minor" "$here/safety.py" check-widths "$input" "${outs[@]}"
