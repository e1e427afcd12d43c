#!/usr/bin/env bash
# Parallel scaling of the parse over a list of files, on a machine whose cores
# may not run at the same speed (a shared virtual machine often has fast and
# slow ones, so one thread's time depends on the core it lands on):
#
#   bench/parse_scaling.sh BUILD_DIR LIST [THREADS] [RUNS]
#
# Runs parse_corpus on one thread pinned to each core in turn, then on THREADS
# threads (default: the number of cores) RUNS times (default 5), three rounds
# each, and prints the scaling of the first round and of the best later round
# against the mean one-thread time over the cores (what one thread costs where
# the system happens to run it) and against the fastest core.
set -euo pipefail
build=${1:?usage: parse_scaling.sh BUILD_DIR LIST [THREADS] [RUNS]}
list=${2:?usage: parse_scaling.sh BUILD_DIR LIST [THREADS] [RUNS]}
cores=$(nproc)
threads=${3:-$cores}
runs=${4:-5}
bin="$build/bench/parse_corpus"

field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p"; }

one=()
for ((c = 0; c < cores; c++)); do
  line=$(taskset -c "$c" "$bin" --minor 12 --list "$list" --threads 1 --rounds 3 | head -1)
  s=$(field best_seconds <<<"$line")
  one+=("$s")
  echo "core $c, one thread: best round ${s} s"
done
firsts=()
bests=()
for ((r = 0; r < runs; r++)); do
  line=$("$bin" --minor 12 --list "$list" --threads "$threads" --rounds 3 | head -1)
  firsts+=("$(field seconds <<<"$line")")
  bests+=("$(field best_seconds <<<"$line")")
done
echo "$threads threads: first rounds ${firsts[*]} s; best later rounds ${bests[*]} s"
python3 - "${one[*]}" "${firsts[*]}" "${bests[*]}" <<'EOF'
import statistics, sys
one = [float(x) for x in sys.argv[1].split()]
first = [float(x) for x in sys.argv[2].split()]
best = [float(x) for x in sys.argv[3].split()]
mean, fast = statistics.mean(one), min(one)
ideal = sum(fast / t for t in one)
for name, xs in (("first round", first), ("later rounds", best)):
    med = statistics.median(xs)
    print(f"{name}: median {med:.3f} s; scaling {mean / med:.2f}x against the mean core, "
          f"{fast / med:.2f}x against the fastest (whose ideal here is {ideal:.2f}x)")
EOF
