#!/usr/bin/env bash
# lint_dump's command line: select and ignore lists, null for a file that does
# not compile, QX002, input order with several jobs, and clear errors.
set -uo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
driver=$build/tests/conformance/lint_dump
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
expect() {  # expect NAME WANTED GOT
  if [ "$2" != "$3" ]; then echo "FAIL $1"; echo "  wanted: $2"; echo "  got:    $3"; fail=1; fi
}

printf 'try:\n    pass\nexcept:\n    x = 1 is 1\n' > "$work/a.py"
printf 'return 1\n' > "$work/b.py"
printf '\377\n' > "$work/c.py"
printf 'type X[T = int] = T\n' > "$work/d.py"

qk104="[\"$work/a.py\", 3, 1, \"QK104\", \"warning\", \"Bare except also catches process-control exceptions such as KeyboardInterrupt.\"]"
e722="[\"$work/a.py\", 3, 1, \"E722\", \"warning\", \"Do not use a bare except.\"]"
qk103="[\"$work/a.py\", 4, 9, \"QK103\", \"warning\", \"Identity comparison uses a non-singleton literal; review whether equality is intended.\"]"
f632="[\"$work/a.py\", 4, 9, \"F632\", \"warning\", \"Use == or != to compare literals, not 'is'.\"]"
expect defaults "{\"path\": \"$work/a.py\", \"result\": [$e722, $qk104, $f632, $qk103]}" "$("$driver" "$work/a.py")"
expect select "{\"path\": \"$work/a.py\", \"result\": [$f632, $qk103]}" "$("$driver" --select F,QK103 "$work/a.py")"
expect ignore "{\"path\": \"$work/a.py\", \"result\": [$e722, $f632, $qk103]}" "$("$driver" --ignore QK104, "$work/a.py")"
expect empty_select "{\"path\": \"$work/a.py\", \"result\": []}" "$("$driver" --select '' "$work/a.py")"
expect null "{\"path\": \"$work/b.py\", \"result\": null}" "$("$driver" "$work/b.py")"
expect qx002 "{\"path\": \"$work/c.py\", \"result\": [[\"$work/c.py\", 1, 1, \"QX002\", \"error\", \"File is not UTF-8 or declares another encoding.\"]]}" \
  "$("$driver" --select '' "$work/c.py")"
expect minor12 "{\"path\": \"$work/d.py\", \"result\": null}" "$("$driver" "$work/d.py")"
expect minor13 "{\"path\": \"$work/d.py\", \"result\": []}" "$("$driver" --minor 13 "$work/d.py")"

for i in $(seq 1 40); do printf '%s\n' "$work/a.py" "$work/b.py" "$work/c.py"; done > "$work/list"
"$driver" --list "$work/list" --jobs 1 > "$work/one"
"$driver" --list "$work/list" --jobs 0 > "$work/all"
expect list_lines 120 "$(wc -l < "$work/one")"
expect jobs "$(cat "$work/one")" "$(cat "$work/all")"
expect order "$work/b.py" "$(sed -n 5p "$work/all" | sed 's/.*"path": "\([^"]*\)".*/\1/')"

"$driver" "$work/missing.py" > "$work/out" 2> "$work/err"
rc=$?
if [ $rc -ne 2 ] || ! grep -q "cannot read" "$work/err" || [ -s "$work/out" ]; then
  echo "FAIL unreadable path: status $rc"; fail=1
fi
for bad in "--minor 11" "--jobs -1" "--colour"; do
  # shellcheck disable=SC2086
  "$driver" $bad "$work/a.py" > /dev/null 2>&1
  rc=$?
  if [ $rc -ne 2 ]; then echo "FAIL '$bad': status $rc"; fail=1; fi
done
exit $fail
