#!/usr/bin/env bash
# The reference-interpreter runner reaches each tier's interpreter, with the
# expected Python and Unicode versions, and passes arguments and exit codes through.
set -euo pipefail
pyref="${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/pyref"
fail=0
for pair in "12 15.0.0" "13 15.1.0" "14 16.0.0"; do
  set -- $pair
  got=$("$pyref" --minor "$1" -c 'import sys, unicodedata; print("%d.%d" % sys.version_info[:2], unicodedata.unidata_version, *sys.argv[1:])' a b)
  want="3.$1 $2 a b"
  if [ "$got" != "$want" ]; then echo "tier 3.$1: got '$got', want '$want'"; fail=1; fi
  rc=0; "$pyref" --minor "$1" -c 'raise SystemExit(3)' || rc=$?
  if [ "$rc" != 3 ]; then echo "tier 3.$1: exit status $rc, want 3"; fail=1; fi
  dir=$("$pyref" --stdlib "$1")
  [ -f "$dir/ast.py" ] || { echo "tier 3.$1: no standard library at $dir"; fail=1; }
done
# 3.14 sees host files at their own paths.
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
echo "print(len(open(__file__).read()))" > "$tmp/s.py"
got=$("$pyref" --minor 14 "$tmp/s.py")
[ "$got" = 34 ] || { echo "tier 3.14 script run: got '$got'"; fail=1; }
# Large outputs reach a slow reader whole (a full pipe must not drop output).
got=$("$pyref" --minor 14 -c 'import sys
for i in range(40000): sys.stdout.write("%d %s\n" % (i, "y" * 300))' | (sleep 1; wc -l))
[ "$got" = 40000 ] || { echo "tier 3.14 large output: got $got lines, want 40000"; fail=1; }
exit $fail
