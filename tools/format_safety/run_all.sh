#!/usr/bin/env bash
# The formatter's safety run over every file of the three standard libraries,
# the tiers side by side: the layout pass alone, then format_source at each
# width of the wrapping run (CI takes fixed samples: tests/tools/format_*.sh).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
widths=(40 60 79 88 120 200)
status=0
pids=()
for minor in 12 13 14; do
  (bash "$here/run.sh" "$minor" && bash "$here/run.sh" "$minor" 1 "${widths[@]}") & pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
