#!/usr/bin/env bash
# The style checks against Debian's pycodestyle: every fourth file of the 3.13
# standard library and the style corpus, with every difference explained by the
# allowed list of tools/style_peer/compare.py (the whole library: run.sh alone).
set -euo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
QM_BINARY_DIR=${QM_BINARY_DIR:-$root/build} bash "$root/tools/style_peer/run.sh" --minor 13 --sample 4
