#!/usr/bin/env bash
# format_source at widths 40, 60, 79, 88, 120 and 200, each result formatted
# again to see that it stays as it is, over every 4th file of
# Python 3.14's standard library (tools/format_safety/run.sh; run_all.sh takes
# every file).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/format_safety/run.sh" 14 4 40 60 79 88 120 200
