#!/usr/bin/env bash
# The style differential: runs the lint road (lint_dump, style codes only) and
# Debian's pycodestyle over the same files and compares them (compare.py).
#   run.sh [--minor N] [--sample K] [--keep DIR]
# Files: the standard library of the 3.N interpreter (12 by default; every
# K-th file with --sample K, all
# without) and the corpus that gen_corpus.py writes. Needs QM_BINARY_DIR (the
# build folder) or build/ in the repo. Exit status 1 on any unexplained
# disagreement.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QM_BINARY_DIR:-$root/build}
sample=1
minor=12
work=""
while (($#)); do
  case $1 in
    --sample) sample=$2; shift 2 ;;
    --minor) minor=$2; shift 2 ;;
    --keep) work=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
command -v pycodestyle >/dev/null || { echo "pycodestyle is not installed" >&2; exit 1; }
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
codes=E401,E402,E701,E702,E703,E711,E712,E713,E714,E721,E722,E731,E741,E742,E743
stdlib=$("$root/tools/pyref" --stdlib "$minor")
find "$stdlib" -name '*.py' | LC_ALL=C sort | awk -v k="$sample" 'NR % k == 0' > "$work/files.txt"
"$root/tools/pyref" --minor 12 "$root/tools/style_peer/gen_corpus.py" "$work/corpus" >/dev/null
find "$work/corpus" -name '*.py' | LC_ALL=C sort >> "$work/files.txt"
"$build/tests/conformance/lint_dump" --select "$codes" --minor "$minor" --jobs 4 --list "$work/files.txt" > "$work/ours.jsonl"
# pycodestyle in parallel batches, each into its own file.
rm -f "$work"/peer.*.txt
split -n l/4 -d "$work/files.txt" "$work/batch."
for b in "$work"/batch.*; do
  (xargs pycodestyle --select="$codes" --max-line-length=100000 < "$b" > "$b.peer" || true) &
done
wait
cat "$work"/batch.*.peer > "$work/peer.txt"
"$root/tools/pyref" --minor "$minor" "$root/tools/style_peer/compare.py" "$work/ours.jsonl" "$work/peer.txt"
