#!/usr/bin/env bash
# Speed-up of EPD runs with -j N: the engine runs one suite (ECM by default, at the default depths)
# with -j 1 and with -j N, alternately, RUNS times each, both pinned with taskset to the same N
# CPUs (FIRST_CPU .. FIRST_CPU + N - 1, or the first N of the list given with -l). Wall-clock
# seconds are measured, and the processor seconds of all threads (the engine's main_timer): for
# every N the medians, the speed-up (median of -j 1 over median of -j N) and its share of N are
# printed, and the last line of each N reads "speedup N=<N> <speed-up> <share>". Processor time
# that grows with N is work the parallel run adds; a speed-up below N at equal processor time
# means the CPUs were not all the run's (other processes on them). The standard output of every
# run, times and speeds masked, must equal that of the first -j 1 run, or the script stops with
# status 1.
#
# usage: bench/epd_parallel.sh [-n RUNS] [-c FIRST_CPU | -l CPU,CPU,...] [-s SUITE] [-a "ENGINE ARGS"]
#                              [ENGINE] [N ...]
#   ENGINE defaults to build/zelkora under the source folder, N to 2 4 8 and the core count.
set -eu -o pipefail

runs=5
first_cpu=0
here=$(cd "$(dirname "$0")/.." && pwd)
suite=$here/tests/data/epd/ECM.epd
engine_args=""
cpu_list=""
while getopts "n:c:l:s:a:h" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    c) first_cpu=$OPTARG ;;
    l) cpu_list=$OPTARG ;;
    s) suite=$OPTARG ;;
    a) engine_args=$OPTARG ;;
    h) sed -n '2,16p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
engine=${1:-$here/build/zelkora}
[[ $# -gt 0 ]] && shift
counts=("$@")
cores=$(nproc)
[[ ${#counts[@]} -gt 0 ]] || counts=(2 4 8 "$cores")
[[ -x $engine ]] || { echo "no executable $engine" >&2; exit 2; }
[[ -r $suite ]] || { echo "no readable suite $suite" >&2; exit 2; }

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
mask() { sed -E 's/^[0-9]+\tdep /<ms>\tdep /; s/^(PASSED|FAILED) [0-9]+\t/\1 <ms>\t/; s/ratio: [^\t]*\t/ratio: <speed>\t/g; s/TIMER: main_timer: [0-9]+ [0-9]+/TIMER: main_timer: <ms>/'; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# "<wall seconds> <processor seconds>" of one run with -j $2 on CPUs $1; its masked output goes
# to $scratch/out.
run() {
  local cpus=$1 j=$2 start end cpu_ms
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  taskset -c "$cpus" "$engine" -j "$j" $engine_args epd "$suite" 2>/dev/null >"$scratch/raw"
  end=$(date +%s.%N)
  mask <"$scratch/raw" >"$scratch/out"
  cpu_ms=$(sed -nE 's/.*TIMER: main_timer: ([0-9]+).*/\1/p' "$scratch/raw" | tail -1)
  awk -v a="$start" -v b="$end" -v c="${cpu_ms:-0}" 'BEGIN {printf "%.3f %.3f", b - a, c / 1000}'
}

check() {
  if [[ ! -e $scratch/reference ]]; then
    mv "$scratch/out" "$scratch/reference"
  elif ! cmp -s "$scratch/out" "$scratch/reference"; then
    echo "-j $1: the output differs from the first run's" >&2
    diff "$scratch/reference" "$scratch/out" | head -20 >&2
    exit 1
  fi
}

echo "suite $(basename "$suite"), engine args '$engine_args', $runs runs each, $cores cores"
for n in "${counts[@]}"; do
  if [[ -n $cpu_list ]]; then
    IFS=, read -r -a listed <<<"$cpu_list"
    (( n <= ${#listed[@]} )) || { echo "N=$n: the list $cpu_list has fewer CPUs" >&2; exit 2; }
    cpus=$(IFS=,; echo "${listed[*]:0:n}")
  else
    (( first_cpu + n <= cores )) || { echo "N=$n does not fit on CPUs $first_cpu .. $((cores - 1))" >&2; exit 2; }
    cpus=$first_cpu-$((first_cpu + n - 1))
  fi
  one=() many=() one_cpu=() many_cpu=()
  for ((i = 0; i < runs; ++i)); do
    read -r wall cpu <<<"$(run "$cpus" 1)"; check 1
    one+=("$wall"); one_cpu+=("$cpu")
    read -r wall cpu <<<"$(run "$cpus" "$n")"; check "$n"
    many+=("$wall"); many_cpu+=("$cpu")
  done
  m1=$(median "${one[@]}")
  mn=$(median "${many[@]}")
  echo "N=$n on CPUs $cpus"
  echo "  -j 1  seconds: ${one[*]}  median $m1  (processor: median $(median "${one_cpu[@]}"))"
  echo "  -j $n seconds: ${many[*]}  median $mn  (processor: median $(median "${many_cpu[@]}"))"
  awk -v a="$m1" -v b="$mn" -v n="$n" 'BEGIN {printf "speedup N=%d %.2f %.2f\n", n, a / b, a / b / n}'
done
