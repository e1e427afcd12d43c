#!/usr/bin/env bash
# The layout safety run over every file of the three standard libraries, the
# tiers side by side (CI samples 3.12 and 3.13: tests/tools/format_safety_*.sh).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
status=0
bash "$here/run.sh" 12 & a=$!
bash "$here/run.sh" 13 & b=$!
bash "$here/run.sh" 14 & c=$!
wait $a || status=1
wait $b || status=1
wait $c || status=1
exit $status
