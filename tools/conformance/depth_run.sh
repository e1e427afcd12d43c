#!/usr/bin/env bash
# How deeply each construct may nest, against one interpreter:
#   tools/conformance/depth_run.sh MINOR
# Writes the boundary programs of depth_bounds.py, records the interpreter's
# verdicts and the front end's (frontend_dump: parse, then the compile-time
# checks) and compares them with the table there. The interpreter's records
# are cached in the build folder, keyed by the script.
set -euo pipefail
minor=$1
. "$(dirname "$0")/paths.sh"
script=$here/depth_bounds.py

need_built "depth bounds 3.$minor" "$driver"
work=$build/conformance/depth-3.$minor
key=$(sha256sum < "$script" | cut -c1-16)
if [ ! -s "$work/done-$key" ]; then
  rm -rf "$work" && mkdir -p "$work"
  "$pyref" --minor 12 "$script" --minor "$minor" --write "$work/programs"
  "$pyref" --minor "$minor" "$script" --minor "$minor" --oracle "$work/programs/list.txt" > "$work/oracle.jsonl"
  echo done > "$work/done-$key"
fi
"$driver" --minor "$minor" --list "$work/programs/list.txt" > "$work/ours.jsonl"
"$pyref" --minor 12 "$script" --minor "$minor" --compare "$work/oracle.jsonl" "$work/ours.jsonl"
