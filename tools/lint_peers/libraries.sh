#!/usr/bin/env bash
# The lint road against flake8 over the whole 3.12 and 3.13 standard libraries
# (each read at its own version), the corpus of tests/tools/lint_peers and the
# system Python's third-party packages, with every compared code gated; too
# slow for every CI run, which takes a sample (tests/tools/lint_peers_sample.sh).
# Extra arguments go to compare.py (for example --classes, to see what each
# allowed entry accepted).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QM_BINARY_DIR:-$root/build}
cd "$root"
status=0
for minor in 12 13; do
  echo "== the 3.$minor library"
  /usr/bin/python3 tools/lint_peers/compare.py --build "$build" --minor $minor "$@" \
    "$(realpath "$(tools/pyref --stdlib $minor)")" || status=1
done
echo "== the corpus"
/usr/bin/python3 tools/lint_peers/compare.py --build "$build" "$@" tests/tools/lint_peers || status=1
# Third-party code: the system Python's packages, but for the peers' own.
packages=/usr/lib/python3/dist-packages
if [ -d "$packages" ]; then
  echo "== the system Python's packages"
  list=$(mktemp)
  find "$packages" -name '*.py' -not -path '*/__pycache__/*' \
    | grep -Ev "^$packages/(flake8|pyflakes|pycodestyle|mccabe)([/.]|$)" | sort > "$list"
  /usr/bin/python3 tools/lint_peers/compare.py --build "$build" --minor 12 "$@" --list "$list" || status=1
  rm -f "$list"
fi
exit $status
