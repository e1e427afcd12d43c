#!/usr/bin/env bash
# The peer comparison's own logic on saved outputs: matching on (path, line,
# column, code), byte columns of the peer turned into characters, files left
# out, the allowed-differences table and its rules, and the exit status.
set -uo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
compare="/usr/bin/python3 $root/tools/lint_peers/compare.py"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
check() {  # check NAME WANTED_STATUS PATTERN... -- ARGS
  local name=$1 want=$2; shift 2
  local patterns=()
  while [ "$1" != "--" ]; do patterns+=("$1"); shift; done
  shift
  $compare "$@" > "$work/out" 2>&1
  local rc=$?
  if [ $rc -ne "$want" ]; then echo "FAIL $name: status $rc"; cat "$work/out"; fail=1; return; fi
  for p in "${patterns[@]}"; do
    grep -qE -- "$p" "$work/out" || { echo "FAIL $name: no line matching '$p'"; cat "$work/out"; fail=1; }
  done
}

printf 's = "é"; import os\nx = 1; y = 2\n' > "$work/a.py"
printf 'print(1)\n' > "$work/b.py"
printf 'def f[T](): pass\n' > "$work/c.py"
printf 'return 1\n' > "$work/d.py"
a=$work/a.py b=$work/b.py c=$work/c.py d=$work/d.py
cat > "$work/ours" <<JSON
{"path": "$a", "result": [["$a", 1, 8, "E702", "warning", "m"], ["$a", 1, 10, "F401", "warning", "m"], ["$a", 2, 1, "E731", "warning", "m"]]}
{"path": "$b", "result": [["$b", 1, 1, "QK201", "warning", "m"]]}
{"path": "$c", "result": [["$c", 1, 1, "E704", "warning", "m"]]}
{"path": "$d", "result": null}
JSON
cat > "$work/peer" <<TEXT
$a:1:8:E702:multiple statements on one line (semicolon)
$a:1:11:F401:'os' imported but unused
$a:2:6:E702:multiple statements on one line (semicolon)
$b:1:1:E704:not one of the road's codes
$c:1:6:E999:SyntaxError: invalid syntax
$d:1:1:F706:'return' outside function
TEXT
cat > "$work/allowed" <<'TABLE'
# Byte columns of the peer's F codes.
byte-columns F
TABLE
common=(--ours-output "$work/ours" --peer-output "$work/peer" --allowed "$work/allowed" "$a" "$b" "$c" "$d")
check mismatches 1 \
  "4 files, 2 compared, 1 left out \(peer cannot parse\), 1 left out \(road refuses\)" \
  "^E702 +1 +2 +1 +0 +1 +0  <- gated" "^F401 +1 +1 +1 +0 +0 +0$" "^E731 +1 +0 +0 +1 +0 +0  <- gated" \
  "a.py:2:6: only peer$" "x = 1; y = 2" "FAIL: disagreements in gated codes E702, E731" -- "${common[@]}"
check gate_prefix 1 "gated codes E731$" -- --gate E73 "${common[@]}"
check gate_none 0 "agreement on every gated code \(0 codes\)" -- --gate none "${common[@]}"
check family 0 "1 files|2 compared" "^F401 +1 +1 +1" -- --families F "${common[@]}"

cat > "$work/allowed2" <<'TABLE'
# Byte columns of the peer's F codes.
byte-columns F

# The peer's second E702 on the same line.
allow E702 peer ^x = 1
# A deliberate difference.
allow E731 ours .
TABLE
check allowed 0 "^E702 +1 +2 +1 +0 +0 +1$" "^E731 +1 +0 +0 +0 +0 +1$" -- "${common[@]/$work\/allowed/$work/allowed2}"

printf 'allow E731 ours .\n' > "$work/allowed3"
check reason_needed 2 "needs a comment giving its reason" -- "${common[@]/$work\/allowed/$work/allowed3}"
printf '# why\nallow E731 nobody .\n' > "$work/allowed4"
check bad_entry 2 "not an entry" -- "${common[@]/$work\/allowed/$work/allowed4}"
# Without the byte-column rule the peer's F401 stands one column further on.
printf '# none\n' > "$work/allowed5"
check bytes 1 "^F401 +1 +1 +0 +1 +1 +0" "a.py:1:10: only ours \(peer at column 11\)" -- \
  "${common[@]/$work\/allowed/$work/allowed5}"
exit $fail
