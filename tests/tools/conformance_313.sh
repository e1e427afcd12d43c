#!/usr/bin/env bash
# The front end against Python 3.13 over its standard library (tools/conformance/run.sh).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/conformance/run.sh" 13
