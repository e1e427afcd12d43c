#!/usr/bin/env bash
# The wheel installs with `pip install --no-index` into fresh virtual
# environments of 3.12 and 3.13, and the installed module checks a file there
# (the wheel carries no Python package, so the test's stand-in supplies the
# hand-back). The module stands alone: it needs glibc's libraries and
# libgcc_s only (no fmt, no C++ library), exports its init function only, and
# the wheel's manylinux tag names the newest glibc symbol version that it asks
# for.
set -euo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
pyenv=${PYENV_ROOT:-$HOME/.pyenv}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

mkdir "$work/stripped"
strip --strip-debug -o "$work/stripped/quillmarsh_core.abi3.so" "$build/python/quillmarsh_core.abi3.so"
wheel=$("$pyenv/versions/3.12.1/bin/python3.12" "$root/tools/wheel/build_wheel.py" "$work/stripped/quillmarsh_core.abi3.so" "$work/dist")
printf 'def f(:\n' > "$work/broken.py"
printf 'import os\nx = 1\n' > "$work/plain.py"

# What the installed module needs and offers, read from its ELF headers.
check_module() {
  local module=$1
  local needed
  needed=$(readelf --dynamic --wide "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  for library in $needed; do
    case $library in
      libc.so.6 | libm.so.6 | ld-linux-x86-64.so.2 | libgcc_s.so.1) ;;
      *) echo "the module needs $library (needs: $needed)" >&2; return 1 ;;
    esac
  done
  local exported
  exported=$(readelf --dyn-syms --wide "$module" | awk '$1 ~ /^[0-9]+:$/ && $5 != "LOCAL" && $7 != "UND" {print $8}' | sort -u | tr '\n' ' ')
  if [ "$exported" != "PyInit_quillmarsh_core " ]; then
    echo "the module exports $(wc -w <<< "$exported") symbols: ${exported:0:400}" >&2
    return 1
  fi
  # objdump, not readelf as the wheel's tool does, lists the versions the
  # module's imports ask for: glibc's, and libgcc_s's up to GCC_4.2.0.
  local versions newest
  versions=$(objdump -T "$module" | grep -o '([A-Z_]*[0-9.]*)' | tr -d '()' | sort -u | tr '\n' ' ')
  for version in $versions; do
    case $version in
      GLIBC_2.* | GCC_3.* | GCC_4.[012].*) ;;
      *) echo "the module asks for $version" >&2; return 1 ;;
    esac
  done
  newest=$(tr ' ' '\n' <<< "$versions" | sed -n 's/^GLIBC_2\.\([0-9]*\).*/\1/p' | sort -n | tail -1)
  if [ "$(basename "$wheel")" != "quillmarsh_core-0.5.1-cp312-abi3-manylinux_2_${newest}_x86_64.whl" ]; then
    echo "$(basename "$wheel") does not name glibc 2.$newest (versions: $versions)" >&2
    return 1
  fi
  echo "needs: $needed; exports: $exported; newest glibc version: 2.$newest"
}

for interpreter in "$pyenv/versions/3.12.1/bin/python3.12" "$pyenv/versions/3.13.0/bin/python3.13"; do
  venv=$work/venv-$(basename "$interpreter")
  "$interpreter" -m venv "$venv"
  "$venv/bin/python" -m pip install --quiet --no-index --disable-pip-version-check "$wheel"
  module=$(cd "$work" && "$venv/bin/python" -c 'import quillmarsh_core; print(quillmarsh_core.__file__)')
  check_module "$module"
  (cd "$work" && PYTHONPATH=$root/python "$venv/bin/python" - "$work" <<'PY'
import os
import sys
import quillmarsh_core as core
from quillmarsh.models import Settings

work = sys.argv[1]
assert core.__file__.startswith(sys.prefix), core.__file__
assert core.PYTHON_GRAMMAR == "3.%d" % sys.version_info.minor
paths = [os.path.join(work, name) for name in ("plain.py", "broken.py")]
plain, broken = core.check_files(paths, Settings())
assert plain and all(entry[0] == paths[0] for entry in plain), plain
assert [entry[3] for entry in broken] == ["QX001"], broken
print(sys.version_info[:2], "ok")
PY
  )
  "$venv/bin/python" -m pip uninstall --quiet --yes quillmarsh_core
done
