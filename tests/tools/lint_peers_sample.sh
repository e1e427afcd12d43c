#!/usr/bin/env bash
# The lint road against flake8 (Debian's, on the system Python) over a fixed
# sample: the corpus beside this script with every 16th file of the 3.12
# standard library, read as 3.12, and every 16th file of the 3.13 standard
# library, read as 3.13. GATED lists the code prefixes whose disagreements fail
# the run (those not in tools/lint_peers/allowed.txt): each compatibility group
# adds its codes here when it joins the pass. The whole libraries:
#   tools/lint_peers/libraries.sh
set -euo pipefail
GATED="E4,E7,F50,F52,F541,F60,F63,F722,F901,F40,F81,F82,F84"
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
command -v flake8 > /dev/null || { echo "flake8 is not installed (scripts/install-deps installs it)"; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$root"
status=0
for minor in 12 13; do
  stdlib=$(realpath "$("$root/tools/pyref" --stdlib $minor)")
  find "$stdlib" -name '*.py' -not -path '*/site-packages/*' | LC_ALL=C sort | awk 'NR % 16 == 1' > "$work/list$minor"
  [ $minor = 12 ] && find "$root/tests/tools/lint_peers" -name '*.py' | LC_ALL=C sort >> "$work/list$minor"
  [ "$(wc -l < "$work/list$minor")" -gt 100 ] || { echo "sample too small"; exit 1; }
  echo "== 3.$minor"
  /usr/bin/python3 tools/lint_peers/compare.py --build "$build" --minor $minor --list "$work/list$minor" \
    --gate "${GATED:-none}" --show 10 || status=1
done
exit $status
