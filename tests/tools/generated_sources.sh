#!/usr/bin/env bash
# Every generated source that is committed is what its generator makes today:
# the generators run into a scratch copy and each output must equal the
# committed file byte for byte. The tree code (tools/gen_tree.py) is generated
# from src/parser/ast/tree.def; the Unicode and builtins tables from the
# reference interpreters (tools/pyref) and the unicode-data files.
set -euo pipefail
root="${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
same() {  # same GENERATED COMMITTED
  if ! cmp -s "$1" "$2"; then
    echo "differs from its generator's output: ${2#"$root"/}"
    diff "$2" "$1" | head -20 || true
    fail=1
  fi
}

# The syntax tree's per-field code.
python3 "$root/tools/gen_tree.py" --out "$tmp/tree"
for f in tree_kinds.inc tree_nodes.inc tree_fields.hpp; do
  same "$tmp/tree/$f" "$root/src/parser/ast/$f"
done

# The tables of src/data. Their generators write beside the tools folder they
# run from, so they run from a copy with its own src/data.
copy=$tmp/copy
mkdir -p "$copy/src/data"
cp -r "$root/tools" "$copy/tools"
[ -e "$root/.deps" ] && ln -s "$(readlink -f "$root/.deps")" "$copy/.deps"
py12() { "$copy/tools/pyref" --minor 12 "$@" > /dev/null; }
py12 "$copy/tools/gen_nfkc_tables.py"
py12 "$copy/tools/gen_upper_case.py"
py12 "$copy/tools/gen_word_chars.py"
py12 "$copy/tools/gen_nonprintable_ranges.py"
py12 "$copy/tools/gen_unicode_props.py"
py12 "$copy/tools/gen_unicode_names.py"
python3 "$copy/tools/gen_tier_builtins.py" > /dev/null
for minor in 12 13 14; do
  "$copy/tools/pyref" --minor "$minor" "$copy/tools/gen_identifier_tables.py" collect "$tmp/id$minor.txt" > /dev/null
done
py12 "$copy/tools/gen_identifier_tables.py" emit "$tmp/id12.txt" "$tmp/id13.txt" "$tmp/id14.txt" \
  "$copy/src/data/identifier_tables.cpp"
for f in nfkc_tables.cpp upper_case_table.cpp word_char_ranges.cpp nonprintable_ranges.cpp unicode_props.cpp \
  unicode_names.cpp tier_builtins.cpp identifier_tables.cpp; do
  same "$copy/src/data/$f" "$root/src/data/$f"
done
exit $fail
