#!/usr/bin/env bash
# The layout normaliser over every second file of Python 3.12's standard library
# (tools/format_safety/run.sh; tools/format_safety/run_all.sh takes every file).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/format_safety/run.sh" 12 2
