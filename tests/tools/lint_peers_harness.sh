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
{"path": "$a", "result": [["$a", 1, 8, "E702", "warning", "m"], ["$a", 1, 10, "F401", "warning", "\`os\` imported but unused."], ["$a", 2, 1, "E731", "warning", "m"]]}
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
allow E702 peer second-semicolon ^x = 1(?P<at>;)
# A deliberate difference.
allow E731 ours deliberate (?P<at>x) =
TABLE
check allowed 0 "^E702 +1 +2 +1 +0 +0 +1$" "^E731 +1 +0 +0 +0 +0 +1$" -- "${common[@]/$work\/allowed/$work/allowed2}"
# An entry accepts only the finding it pins: the same code elsewhere on a
# matching line is still a disagreement.
printf '# Elsewhere on the line.\nallow E731 ours elsewhere x = 1; (?P<at>y)\n' > "$work/allowed2b"
check pinned_column 1 "^E731 +1 +0 +0 +1 +0 +0  <- gated" -- --gate E73 "${common[@]/$work\/allowed/$work/allowed2b}"

printf 'allow E731 ours deliberate (?P<at>x)\n' > "$work/allowed3"
check reason_needed 2 "needs a comment giving its reason" -- "${common[@]/$work\/allowed/$work/allowed3}"
printf '# why\nallow E731 nobody deliberate (?P<at>x)\n' > "$work/allowed4"
check bad_entry 2 "not an entry" -- "${common[@]/$work\/allowed/$work/allowed4}"
printf '# why\nallow E731 ours deliberate x\n' > "$work/allowed4b"
check unpinned_entry 2 "needs a group 'at' or 'name'" -- "${common[@]/$work\/allowed/$work/allowed4b}"
printf '# why\nmoved E731 deliberate (?P<ours>x)\n' > "$work/allowed4c"
check unpaired_move 2 "needs the groups 'ours' and 'peer'" -- "${common[@]/$work\/allowed/$work/allowed4c}"
printf '# why\nline-only F401\n\n# why\nallow F401 ours deliberate (?P<at>os)\n' > "$work/allowed4d"
check line_only_needs_name 2 "needs a group 'name'" -- "${common[@]/$work\/allowed/$work/allowed4d}"
# Without the byte-column rule the peer's F401 stands one column further on.
printf '# none\n' > "$work/allowed5"
check bytes 1 "^F401 +1 +1 +0 +1 +1 +0" "a.py:1:10: only ours \(peer at column 11\)" -- \
  "${common[@]/$work\/allowed/$work/allowed5}"
# A line-only code matches on its line whatever the columns.
printf '# anywhere on the line\nline-only F4\n' > "$work/allowed6"
check line_only 1 "^F401 +1 +1 +1 +0 +0 +0$" -- "${common[@]/$work\/allowed/$work/allowed6}"

# Moves: a finding placed elsewhere is accepted only as a pair, the road's
# finding at the group "ours" and the peer's at "peer", naming the same name.
printf 'def f():\n    try:\n        pass\n    except ValueError as e:\n        pass\n' > "$work/h.py"
printf 'import os\nimport sys\nprint(x)\n' > "$work/g.py"
h=$work/h.py g=$work/g.py
message="Local variable \`e\` is assigned to but never used."
printf '{"path": "%s", "result": [["%s", 4, 26, "F841", "warning", "%s"]]}\n' "$h" "$h" "$message" > "$work/ours_h"
printf '%s:4:5:F841:local variable '"'"'e'"'"' is assigned to but never used\n' "$h" > "$work/peer_h"
: > "$work/none"
cat > "$work/allowed7" <<'TABLE'
# The handler's name, placed at the name and at the keyword.
moved F841 handler-name ^\s*(?P<peer>except)\b.*\bas\s+(?P<ours>(?P<name>\w+))\s*:
TABLE
check moved_pair 0 "^F841 +1 +1 +0 +0 +0 +2$" -- --ours-output "$work/ours_h" --peer-output "$work/peer_h" \
  --allowed "$work/allowed7" "$h"
check moved_needs_the_peer 1 "^F841 +1 +0 +0 +1 +0 +0" -- --ours-output "$work/ours_h" --peer-output "$work/none" \
  --allowed "$work/allowed7" "$h"
sed 's/`e`/`x`/' "$work/ours_h" > "$work/ours_h2"
check moved_needs_the_name 1 "^F841 +1 +1 +0 +1 +1 +0" -- --ours-output "$work/ours_h2" --peer-output "$work/peer_h" \
  --allowed "$work/allowed7" "$h"
# A name pin and a class that reads the rest of the file: F405 for a name
# that some function declares global.
printf '{"path": "%s", "result": []}\n' "$g" > "$work/ours_g"
printf '%s:3:7:F405:'"'"'x'"'"' may be undefined, or defined from star imports: m\n' "$g" > "$work/peer_g"
cat > "$work/allowed8" <<'TABLE'
# Names bound through a global declaration.
allow F405 peer global-declaration \b(?P<at>(?P<name>\w+))\b
TABLE
check context_missing 1 "^F405 +0 +1 +0 +0 +1 +0" -- --ours-output "$work/ours_g" --peer-output "$work/peer_g" \
  --allowed "$work/allowed8" "$g"
printf 'def f():\n    global x\nprint(x)\n' > "$g"
check context_present 0 "^F405 +0 +1 +0 +0 +0 +1$" -- --ours-output "$work/ours_g" --peer-output "$work/peer_g" \
  --allowed "$work/allowed8" "$g"
# A global statement of the module's own code declares nothing.
printf 'global x\nprint(x)\n' > "$work/module_global.py"
sed "s|$g|$work/module_global.py|" "$work/peer_g" > "$work/peer_mg"
sed "s|$g|$work/module_global.py|" "$work/ours_g" > "$work/ours_mg"
check context_module_level_global 1 "^F405 +0 +1 +0 +0 +1 +0" -- --ours-output "$work/ours_mg" \
  --peer-output "$work/peer_mg" --allowed "$work/allowed8" "$work/module_global.py"
sed 's/(?P<name>\\w+)/(?P<name>y)/' "$work/allowed8" > "$work/allowed9"
check name_pin 1 "^F405 +0 +1 +0 +0 +1 +0" -- --ours-output "$work/ours_g" --peer-output "$work/peer_g" \
  --allowed "$work/allowed9" "$g"
exit $fail
