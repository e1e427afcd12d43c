#!/usr/bin/env bash
# The layout normaliser over Python 3.14's whole standard library (tools/format_safety/run.sh).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/format_safety/run.sh" 14
