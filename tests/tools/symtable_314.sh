#!/usr/bin/env bash
# The symbol table against Python 3.14's _symtable over its standard library and
# the generated corpus (tools/conformance/symtable_run.sh).
exec bash "${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/tools/conformance/symtable_run.sh" 14
