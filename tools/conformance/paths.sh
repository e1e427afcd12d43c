# Sourced by the conformance scripts: where the sources, the build, the
# front-end driver and the reference interpreters are, and a check that the
# tools a script runs are built.
#   . "$(dirname "$0")/paths.sh"
#   need_built LABEL TOOL...
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}
driver=$build/tests/conformance/frontend_dump
pyref=$root/tools/pyref
here=$root/tools/conformance

need_built() {
  local label=$1 tool
  shift
  for tool in "$@"; do
    [ -x "$tool" ] || { echo "$label: $tool is not built"; exit 1; }
  done
}
