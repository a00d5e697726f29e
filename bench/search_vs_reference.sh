#!/usr/bin/env bash
# Speed of the unlimited search beside a reference build, in the same run on the same machine: both
# zelkora-bench programs run `search DEPTH` alternately, RUNS times each, pinned to one processor;
# the node signatures must agree, and the medians of their nodes per second and the ratio
# (this build over the reference) are printed.
#
# usage: bench/search_vs_reference.sh [-n RUNS] [-d DEPTH] [-c CPU] REFERENCE_BENCH [ZELKORA_BENCH]
#   RUNS 9, DEPTH 8, CPU 2 by default; ZELKORA_BENCH defaults to build/zelkora-bench here.
set -eu -o pipefail

runs=9 depth=8 cpu=2
while getopts "n:d:c:h" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    d) depth=$OPTARG ;;
    c) cpu=$OPTARG ;;
    h) sed -n '2,8p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $# -ge 1 ]] || { sed -n '2,8p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
reference=$1
bench=${2:-$here/build/zelkora-bench}
for b in "$reference" "$bench"; do [[ -x $b ]] || { echo "no executable $b" >&2; exit 2; }; done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

ours=() theirs=() sig_ours="" sig_theirs=""
for ((i = 0; i < runs; ++i)); do
  for who in $((i % 2)) $(((i + 1) % 2)); do
    if [[ $who == 0 ]]; then
      out=$(taskset -c "$cpu" "$bench" search "$depth" || true)
      ours+=("$(awk '/^nps /{print $2}' <<<"$out")")
      sig_ours=$(awk '/^nodes /{print $2}' <<<"$out")
    else
      out=$(taskset -c "$cpu" "$reference" search "$depth" || true)
      theirs+=("$(awk '/^nps /{print $2}' <<<"$out")")
      sig_theirs=$(awk '/^nodes /{print $2}' <<<"$out")
    fi
  done
done
[[ $sig_ours == "$sig_theirs" ]] || { echo "node counts differ: $sig_ours against $sig_theirs" >&2; exit 1; }
mo=$(median "${ours[@]}") mt=$(median "${theirs[@]}")
echo "search depths 3 to $depth, nodes $sig_ours, $runs alternating runs on cpu $cpu"
echo "median nps: this build $mo, reference $mt, ratio $(awk -v a="$mo" -v b="$mt" 'BEGIN {printf "%.4f", a / b}')"
