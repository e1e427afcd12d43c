#!/usr/bin/env bash
# Lint findings checked by running the programs they are about, under Python
# 3.14 (pyodide, slower: a smaller sample): generated programs, formats and
# dictionary displays (tools/lint_runs).
set -euo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
exec /usr/bin/python3 "$root/tools/lint_runs/check.py" --minor 14 --build "$build" --scope 2000 --formats 10000 \
  --dicts 5000 --seed 3
