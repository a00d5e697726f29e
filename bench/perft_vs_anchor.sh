#!/usr/bin/env bash
# Perft speed of zelkora-bench beside the reference measured by the shared tool anchor-perft, in the
# same run on the same machine: the start position at depth 6 and the second standard position
# ("kiwipete") at depth 5. The two programs run alternately, RUNS times each, pinned with taskset
# to the same CPU, so that load from other processes hits both alike; the medians of their nodes
# per second and the ratio are printed. Every zelkora-bench run must count the known number of
# leaves, or the script stops with status 1.
#
# usage: bench/perft_vs_anchor.sh [-n RUNS] [-c CPU] [ZELKORA_BENCH]
#   ZELKORA_BENCH defaults to build/zelkora-bench under the source folder; RUNS 5, CPU 2.
#   ANCHOR_PERFT (environment) the anchor-perft tool, default ../shared/tools/anchor-perft beside it.
set -eu -o pipefail

runs=5 cpu=2
while getopts "n:c:h" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    c) cpu=$OPTARG ;;
    h) sed -n '2,11p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$here/build/zelkora-bench}
anchor=${ANCHOR_PERFT:-$here/../shared/tools/anchor-perft}
[[ -x $bench ]] || { echo "no executable $bench" >&2; exit 2; }
[[ -x $anchor ]] || { echo "no executable $anchor" >&2; exit 2; }
pin=(taskset -c "$cpu")

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

measure() {  # name, fen (or startpos), depth, leaves
  local name=$1 fen=$2 depth=$3 leaves=$4 ours=() theirs=() i out
  local args=(perft "$depth")
  [[ $fen == startpos ]] || args+=("$fen")
  for ((i = 0; i < runs; ++i)); do
    out=$("${pin[@]}" "$bench" "${args[@]}")
    grep -qx "nodes $leaves" <<<"$out" || { echo "$name depth $depth: not $leaves leaves" >&2; exit 1; }
    ours+=("$(awk '/^nps /{print $2}' <<<"$out")")
    theirs+=("$("${pin[@]}" "$anchor" -n 1 "$fen" "$depth")")
  done
  local mo mt
  mo=$(median "${ours[@]}")
  mt=$(median "${theirs[@]}")
  echo "$name depth $depth, CPU $cpu"
  echo "  zelkora-bench nps: ${ours[*]}  median $mo"
  echo "  anchor-perft  nps: ${theirs[*]}  median $mt"
  awk -v a="$mo" -v b="$mt" 'BEGIN {printf "  ratio %.2f\n", a / b}'
}

measure "start position" startpos 6 119060324
measure "kiwipete" "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -" 5 193690690
