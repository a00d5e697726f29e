#!/usr/bin/env bash
# Opening-database build time of the engine (gen_ogdb) beside polyglot make-book on the same PGN
# files and ply count, in the same run: the programs run alternately, RUNS times each, pinned to
# one core, so that load from other processes hits them alike. Prints every wall time, the medians
# and the ratio polyglot / zelkora (above 1 means the engine is faster). Both write their files into
# a temporary folder; the engine's decision log goes to a file there too, as a user would keep it.
#
# With -r REFERENCE (an engine build of an earlier commit) the reference takes its turn in the same
# alternation, its ratio reference / zelkora is printed too, and the engine's database, decision log
# and progress lines are compared byte for byte with the reference's (the script fails on a
# difference).
#
# usage: bench/ogdb_vs_polyglot.sh [-n RUNS] [-p PLIES] [-c CPU] [-r REFERENCE] [ZELKORA]
#   ZELKORA defaults to build/zelkora under the source folder; RUNS 7, PLIES 7, CPU 2.
#   PGN files: those named in $OGDB_PGN (default "twic0920 Carlsen"), from tests/data/pgn.
set -eu -o pipefail

runs=7
plies=7
cpu=2
ref=""
while getopts "n:p:c:r:h" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    p) plies=$OPTARG ;;
    c) cpu=$OPTARG ;;
    r) ref=$OPTARG ;;
    h) sed -n '2,15p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
here=$(cd "$(dirname "$0")/.." && pwd)
zelkora=$(realpath "${1:-$here/build/zelkora}")
polyglot=$(command -v polyglot || echo /usr/games/polyglot)
[[ -x $zelkora ]] || { echo "no executable $zelkora" >&2; exit 2; }
[[ -x $polyglot ]] || { echo "no polyglot (apt-get install polyglot)" >&2; exit 2; }
if [[ -n $ref ]]; then
  [[ -x $ref ]] || { echo "no executable $ref" >&2; exit 2; }
  ref=$(realpath "$ref")
fi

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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# engine BINARY PREFIX PGN: the database in PREFIX.bin, the log in PREFIX.log, progress in PREFIX.err.
engine() { taskset -c "$cpu" "$1" --max_depth "$plies" gen_ogdb "$3" "$2.bin" >"$2.log" 2>"$2.err"; }
run_polyglot() { taskset -c "$cpu" "$polyglot" make-book -pgn "$1" -bin p.bin -max-ply "$plies" >p.log 2>&1; }

status=0
for name in ${OGDB_PGN:-twic0920 Carlsen}; do
  pgn=$here/tests/data/pgn/$name.pgn
  ours=() theirs=() refs=() same=yes
  # The first round warms the page cache for all, and gives the files compared.
  engine "$zelkora" z "$pgn"
  run_polyglot "$pgn"
  if [[ -n $ref ]]; then
    engine "$ref" r "$pgn"
    for f in bin log err; do
      cmp -s z.$f r.$f || { echo "$name.pgn: the $f file differs from the reference's" >&2; same=NO; status=1; }
    done
  fi
  for ((i = 0; i < runs; ++i)); do
    ours+=("$(micros engine "$zelkora" z "$pgn")")
    theirs+=("$(micros run_polyglot "$pgn")")
    [[ -z $ref ]] || refs+=("$(micros engine "$ref" r "$pgn")")
  done
  mo=$(median "${ours[@]}")
  mt=$(median "${theirs[@]}")
  echo "$name.pgn, $plies plies, CPU $cpu, $runs alternating runs (microseconds)"
  echo "  zelkora gen_ogdb:     ${ours[*]}  median $mo"
  echo "  polyglot make-book:   ${theirs[*]}  median $mt"
  if [[ -n $ref ]]; then
    mr=$(median "${refs[@]}")
    echo "  reference gen_ogdb:   ${refs[*]}  median $mr"
    echo "  database, log and progress lines identical to the reference's: $same"
  fi
  echo "  ratio polyglot/zelkora $(ratio "$mt" "$mo")"
  [[ -z $ref ]] || echo "  ratio reference/zelkora $(ratio "$mr" "$mo")"
done
exit $status
