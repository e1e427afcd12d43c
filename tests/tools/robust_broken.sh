#!/usr/bin/env bash
# Refusal parity over broken programs, for each tier: a seeded corpus of
# programs the interpreter refuses (tools/conformance/broken_corpus.py: broken
# standard-library statements and the interpreters' own syntax-error test
# cases; 3.14 has no Lib/test and takes 3.13's), the interpreter's records
# (tools/conformance/oracle.py) and the front end's (frontend_dump), compared
# by tools/conformance/broken_compare.py, which prints the agreement figures
# (refused, message, position). The corpus and the interpreter's records are
# cached in the build folder, keyed by the scripts and the seed.
#
# Any disagreement that is not a listed deliberate difference fails the test;
# QM_BROKEN_STRICT=0 only reports the figures (for surveys).
set -euo pipefail
strict=${QM_BROKEN_STRICT:-1}
seed=20241214
count=3000
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
driver=$build/tests/conformance/frontend_dump
pyref=$root/tools/pyref
here=$root/tools/conformance

if [ ! -x "$driver" ]; then
  echo "broken programs: frontend_dump is not built yet; skipped"
  exit 0
fi

flags=()
[ "$strict" = 1 ] && flags+=(--strict)
tests13=$(realpath "$("$pyref" --stdlib 13)")/test
status=0
for minor in 12 13 14; do
  stdlib=$(realpath "$("$pyref" --stdlib "$minor")")
  tests=$stdlib/test
  [ -d "$tests" ] || tests=$tests13
  work=$build/robust/broken/3.$minor
  key=$(cat "$here/broken_corpus.py" "$here/oracle.py" <(echo "$seed $count $stdlib $tests") | sha256sum | cut -c1-16)
  if [ ! -s "$work/done-$key" ]; then
    rm -rf "$work" && mkdir -p "$work"
    "$pyref" --minor "$minor" "$here/broken_corpus.py" --out "$work" --seed "$seed" --count "$count" \
      --stdlib "$stdlib" --tests "$tests"
    "$pyref" --minor "$minor" "$here/oracle.py" --files "$work/oracle.jsonl" "$work/list.txt"
    echo done > "$work/done-$key"
  fi
  "$driver" --minor "$minor" --list "$work/list.txt" > "$work/ours.jsonl"
  "$pyref" --minor 12 "$here/broken_compare.py" --label "broken programs, Python 3.$minor" --minor "$minor" \
    --oracle "$work/oracle.jsonl" --ours "$work/ours.jsonl" --origins "$work/origins.jsonl" \
    "${flags[@]}" || status=1
done
exit $status
