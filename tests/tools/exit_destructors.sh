#!/usr/bin/env bash
# No static object of the project's code has a destructor for the exit
# handlers to run: the process-wide tables are read by analysis threads that
# may still be at work while the process exits (the call of a daemon thread),
# so they are built never to be destroyed. The compiler registers each such
# destructor with __cxa_atexit (a thread_local's with __cxa_thread_atexit,
# which runs when its own thread ends, and is allowed); this lists the
# functions of the module's objects and of every unit that call it.
set -euo pipefail
root=${QM_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${QM_BINARY_DIR:-$root/build}

objects=("$build"/libqm_*.a "$build"/CMakeFiles/quillmarsh_core.dir/src/module/*.o)
[ ${#objects[@]} -gt 20 ] || { echo "the project's objects are not built in $build" >&2; exit 1; }
registering=$(nm -A --undefined-only "${objects[@]}" | sed -n 's/^\([^:]*\):.* U \(__cxa_atexit\|atexit\)$/\1/p' | sort -u)
if [ -n "$registering" ]; then
  echo "static objects whose destructors run at exit, in:" >&2
  for file in $registering; do
    objdump -dr --no-show-raw-insn -C "$file" |
      awk -v file="$file" '/file format/ {m = $1} /^[0-9a-f]+ <.*>:$/ {f = $0} /[^_](__cxa_atexit|atexit)(-0x4)?$/ {print "  " file " " m " " f}' >&2
  done
  exit 1
fi
echo "no static destructors run at exit in ${#objects[@]} libraries and objects"
