#!/usr/bin/env bash
# The wheel installs with `pip install --no-index` into fresh virtual
# environments of 3.12 and 3.13, and the installed module checks a file there
# (the wheel carries no Python package, so the test's stand-in supplies the
# hand-back).
set -euo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
pyenv=${PYENV_ROOT:-$HOME/.pyenv}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

mkdir "$work/stripped"
strip --strip-debug -o "$work/stripped/quillmarsh_core.abi3.so" "$build/python/quillmarsh_core.abi3.so"
wheel=$("$pyenv/versions/3.12.1/bin/python3.12" "$root/tools/wheel/build_wheel.py" "$work/stripped/quillmarsh_core.abi3.so" "$work/dist")
[ "$(basename "$wheel")" = quillmarsh_core-0.5.1-cp312-abi3-linux_x86_64.whl ]
printf 'def f(:\n' > "$work/broken.py"
printf 'import os\nx = 1\n' > "$work/plain.py"

for interpreter in "$pyenv/versions/3.12.1/bin/python3.12" "$pyenv/versions/3.13.0/bin/python3.13"; do
  venv=$work/venv-$(basename "$interpreter")
  "$interpreter" -m venv "$venv"
  "$venv/bin/python" -m pip install --quiet --no-index --disable-pip-version-check "$wheel"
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
