#!/usr/bin/env bash
# check_dump's command line: the default settings, a settings text, a failure
# record, and clear errors (no crash) for invalid settings and unreadable paths.
set -uo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
driver=$build/tests/conformance/check_dump
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
expect() {  # expect NAME WANTED GOT
  if [ "$2" != "$3" ]; then echo "FAIL $1"; echo "  wanted: $2"; echo "  got:    $3"; fail=1; fi
}

printf 'data = load()\n' > "$work/a.py"
printf 'def f(:\n' > "$work/b.py"
line=$(printf '%0120d' 0)
printf 'X = "%s"\n' "$line" > "$work/c.py"

expect defaults \
  "{\"path\": \"$work/a.py\", \"result\": [[\"$work/a.py\", 1, 1, \"QX504\", \"warning\", \"Module runs code at import time; move it into functions called from the main block.\"]]}" \
  "$("$driver" "$work/a.py")"
expect strict \
  "{\"path\": \"$work/a.py\", \"result\": [[\"$work/a.py\", 1, 1, \"QX205\", \"warning\", \"Name 'data' is generic; describe what it holds.\"]]}" \
  "$("$driver" --settings '{"profile": "strict", "select": ["QX2"], "ignore": []}' "$work/a.py")"
expect failure "{\"path\": \"$work/b.py\", \"result\": null, \"failure\": [1, 7, \"invalid syntax\"]}" \
  "$("$driver" --minor 13 "$work/b.py")"
expect line_length "[\"$work/c.py\", 1, 101, \"QX101\"" \
  "$("$driver" --settings '{"line_length": 100, "select": ["QX101"]}' "$work/c.py" | grep -o "\[\"$work/c.py\", 1, 101, \"QX101\"")"
printf '%s\n%s\n' "$work/a.py" "$work/b.py" > "$work/list"
expect list 2 "$("$driver" --list "$work/list" | wc -l)"

for bad in '' '{' '{"line_length": -1}' '{"line_length": "5"}' '{"select": "QX"}' '{"colour": 1}' \
           '{"profile": "strict"} x' '{"line_length": 99999999999999999999999}'; do
  "$driver" --settings "$bad" "$work/a.py" > /dev/null 2> "$work/err"
  rc=$?
  if [ $rc -ne 2 ] || ! grep -q "invalid settings" "$work/err"; then echo "FAIL settings '$bad': status $rc"; fail=1; fi
done
"$driver" "$work/missing.py" > /dev/null 2> "$work/err"
rc=$?
if [ $rc -ne 2 ] || ! grep -q "cannot read" "$work/err"; then echo "FAIL unreadable path: status $rc"; fail=1; fi
exit $fail
