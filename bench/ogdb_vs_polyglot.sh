#!/usr/bin/env bash
# Opening-database build time of the engine (gen_ogdb) beside polyglot make-book on the same PGN
# files and ply count, in the same run: the two programs run alternately, RUNS times each, pinned to
# one core, so that load from other processes hits both alike. Prints every wall time, the medians
# and the ratio polyglot / zelkora (above 1 means the engine is faster). Both write their files into
# a temporary folder; the engine's decision log goes to a file there too, as a user would keep it.
#
# usage: bench/ogdb_vs_polyglot.sh [-n RUNS] [-p PLIES] [-c CPU] [ZELKORA]
#   ZELKORA defaults to build/zelkora under the source folder; RUNS 7, PLIES 7, CPU 2.
set -eu -o pipefail

runs=7
plies=7
cpu=2
while getopts "n:p:c:h" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    p) plies=$OPTARG ;;
    c) cpu=$OPTARG ;;
    h) sed -n '2,9p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
here=$(cd "$(dirname "$0")/.." && pwd)
zelkora=$(realpath "${1:-$here/build/zelkora}")
polyglot=$(command -v polyglot || echo /usr/games/polyglot)
[[ -x $zelkora ]] || { echo "no executable $zelkora" >&2; exit 2; }
[[ -x $polyglot ]] || { echo "no polyglot (apt-get install polyglot)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Wall time of one command in microseconds.
micros() {
  local t0 t1
  t0=${EPOCHREALTIME/./}
  "$@" >/dev/null
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0))
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

run_zelkora() { taskset -c "$cpu" "$zelkora" --max_depth "$plies" gen_ogdb "$1" z.bin >z.log 2>z.err; }
run_polyglot() { taskset -c "$cpu" "$polyglot" make-book -pgn "$1" -bin p.bin -max-ply "$plies" >p.log 2>&1; }

for name in twic0920 Carlsen; do
  pgn=$here/tests/data/pgn/$name.pgn
  ours=() theirs=()
  run_zelkora "$pgn"  # warm the page cache for both
  run_polyglot "$pgn"
  for ((i = 0; i < runs; ++i)); do
    ours+=("$(micros run_zelkora "$pgn")")
    theirs+=("$(micros run_polyglot "$pgn")")
  done
  mo=$(median "${ours[@]}")
  mt=$(median "${theirs[@]}")
  echo "$name.pgn, $plies plies, CPU $cpu, $runs alternating runs (microseconds)"
  echo "  zelkora gen_ogdb:     ${ours[*]}  median $mo"
  echo "  polyglot make-book:   ${theirs[*]}  median $mt"
  awk -v a="$mt" -v b="$mo" 'BEGIN {printf "  ratio polyglot/zelkora %.2f\n", a / b}'
done
