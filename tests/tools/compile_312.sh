#!/usr/bin/env bash
# The compile stage against Python 3.12 over the generated corpus (tools/conformance/compile_run.sh).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/conformance/compile_run.sh" 12
