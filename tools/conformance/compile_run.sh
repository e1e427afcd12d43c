#!/usr/bin/env bash
# Refusal parity of the compile stage with one interpreter:
#   tools/conformance/compile_run.sh MINOR
# Writes the generated corpus of programs that parse but may not compile
# (compile_corpus.py), records the interpreter's verdicts (oracle.py: parse,
# then compile(source, path, "exec", dont_inherit=True)) and the front end's
# (frontend_dump: parse, then run_compile_checks), and compares them
# (compile_compare.py, whose ALLOWED list is the only forgiveness). The
# interpreter's records are cached in the build folder, keyed by the scripts.
set -euo pipefail
minor=$1
. "$(dirname "$0")/paths.sh"

need_built "compile 3.$minor" "$driver"
work=$build/conformance/compile-3.$minor
key=$(cat "$here/compile_corpus.py" "$here/oracle.py" | sha256sum | cut -c1-16)
if [ ! -s "$work/done-$key" ]; then
  rm -rf "$work" && mkdir -p "$work"
  "$pyref" --minor 12 "$here/compile_corpus.py" --out "$work/corpus"
  "$pyref" --minor "$minor" "$here/oracle.py" --files "$work/oracle.jsonl" "$work/corpus/list.txt"
  echo done > "$work/done-$key"
fi
"$driver" --minor "$minor" --list "$work/corpus/list.txt" > "$work/ours.jsonl"
"$pyref" --minor 12 "$here/compile_compare.py" --minor "$minor" \
  --label "compile stage, 3.$minor generated corpus" --oracle "$work/oracle.jsonl" --ours "$work/ours.jsonl"
