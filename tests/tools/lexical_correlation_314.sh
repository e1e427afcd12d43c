#!/usr/bin/env bash
# The scope correlation walk over Python 3.14's standard library and the
# generated scope corpus (tools/lexical/correlation_run.sh).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/lexical/correlation_run.sh" 14
