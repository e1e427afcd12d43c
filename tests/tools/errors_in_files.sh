#!/usr/bin/env bash
# The parser's second pass over library files with an error put in, a fixed
# sample of 60 files per tier (tools/conformance/errors_in_files.sh; run it
# with no argument for every file of the libraries).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/conformance/errors_in_files.sh" 60
