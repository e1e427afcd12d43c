#!/usr/bin/env bash
# The check road over the Python 3.14 standard library (tools/check_road/stdlib.sh).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/check_road/stdlib.sh" 14
