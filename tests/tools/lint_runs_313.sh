#!/usr/bin/env bash
# Lint findings checked by running the programs they are about, under Python
# 3.13: generated programs, formats and dictionary displays (tools/lint_runs).
set -euo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
exec /usr/bin/python3 "$root/tools/lint_runs/check.py" --minor 13 --build "$build" --scope 6000 --formats 20000 \
  --dicts 10000 --seed 2
