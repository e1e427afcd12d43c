#!/usr/bin/env bash
# The output of every driver over the three standard libraries, for checking
# that a change of structure leaves behaviour byte for byte as it was:
#
#   tools/drivers_digest.sh BUILD OUT
#
# Runs, for each tier, frontend_dump (trees and positions, then symbol
# tables), check_dump (standard profile), lint_dump (every code), lexical_dump
# (--classes) and format_dump (layout alone, then widths 40 with hug and 88)
# over every file of the tier's library, writes each output to OUT/NAME.out and
# their digests to OUT/digests. Two OUT folders compare with
#   diff OUT1/digests OUT2/digests
set -euo pipefail
build=$(realpath "$1")
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
drivers=$build/tests/conformance
mkdir -p "$out"
out=$(realpath "$out")

run_tier() {
  local minor=$1 stdlib list bundle
  stdlib=$(realpath "$("$root/tools/pyref" --stdlib "$minor")")
  list=$out/list-$minor
  find "$stdlib" -name '*.py' -not -path '*/site-packages/*' | LC_ALL=C sort > "$list"
  bundle=$out/in-$minor.bundle
  python3 - "$list" "$bundle" <<'EOF'
import sys
with open(sys.argv[2], "wb") as out:
    for path in open(sys.argv[1]).read().split("\n"):
        if not path:
            continue
        data = open(path, "rb").read()
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            continue
        out.write(b"%d %s\n" % (len(data), path.encode()) + data)
EOF
  "$drivers/frontend_dump" --minor "$minor" --list "$list" > "$out/tree-$minor.out"
  "$drivers/frontend_dump" --minor "$minor" --symtable --list "$list" > "$out/symtable-$minor.out"
  "$drivers/check_dump" --minor "$minor" --list "$list" > "$out/check-$minor.out"
  "$drivers/lint_dump" --minor "$minor" --select F,E,QK,QX --jobs 2 --list "$list" > "$out/lint-$minor.out"
  "$drivers/lexical_dump" --minor "$minor" --classes --list "$list" > "$out/lexical-$minor.out" || true
  "$drivers/format_dump" --minor "$minor" "$bundle" "$out/layout-$minor.out"
  "$drivers/format_dump" --minor "$minor" --width 40 --hug "$bundle" "$out/w40hug-$minor.out"
  "$drivers/format_dump" --minor "$minor" --width 88 "$bundle" "$out/w88-$minor.out"
  rm -f "$bundle"
}

pids=()
for minor in 12 13 14; do
  run_tier "$minor" & pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
(cd "$out" && sha256sum ./*.out > digests)
exit $status
