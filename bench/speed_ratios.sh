#!/usr/bin/env bash
# The four speed ratios of the engine in one run, each against its reference on this machine:
#   search   zelkora-bench search nps of the build against a reference build's zelkora-bench
#   perft    zelkora-bench perft nps against Stockfish (../shared/tools/anchor-perft), on the start
#            position at depth 6 and on the second standard position ("kiwipete") at depth 5
#   gen_ogdb polyglot make-book -max-ply 7 time divided by `zelkora --max_depth 7 gen_ogdb` time,
#            on tests/data/pgn/twic0920.pgn and Carlsen.pgn
#   epd -j   time of `zelkora epd tests/data/epd/ECM.epd` divided by that of `zelkora -j N epd ...`
# Each figure is the median of RUNS runs (default 5); the two programs of a pair run alternately so
# that load from other processes hits both alike. Single-threaded runs are pinned to one CPU with
# taskset, the -j N runs to N CPUs starting there (or ending at the last CPU when they would not
# fit). A ratio above 1 means the build is faster. The search signature and the perft leaf counts
# are checked on every run; the last lines sum the ratios up.
#
# usage: bench/speed_ratios.sh [-n RUNS] [-c CPU] [-j N] [-d EPD_MAX_DEPTH] [-s SECTIONS] -r REF_BENCH [BUILD_DIR]
#   REF_BENCH   the zelkora-bench of the reference build, e.g. of commit 7e15756:
#                 git worktree add ../ref-7e15756 7e15756
#                 cmake -S ../ref-7e15756 -B ../ref-7e15756/build -DZELKORA_TESTS=OFF
#                 cmake --build ../ref-7e15756/build -j4 --target zelkora-bench
#   BUILD_DIR   the build measured (zelkora and zelkora-bench), default build under the source folder
#   ANCHOR_PERFT  (environment) the anchor-perft tool; default ../shared/tools/anchor-perft beside the source
#   -c CPU      first CPU to pin to (default 2); -j N the EPD worker count (default 8, at most the
#               core count); -d runs the EPD suite at depths 3..EPD_MAX_DEPTH instead of the
#               defaults; -s a comma-separated subset of search,perft,ogdb,epd (default all four)
set -eu -o pipefail

runs=5 cpu=2 jobs=8 epd_depth="" ref="" sections=search,perft,ogdb,epd
while getopts "n:c:j:d:s:r:h" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    c) cpu=$OPTARG ;;
    j) jobs=$OPTARG ;;
    d) epd_depth=$OPTARG ;;
    s) sections=$OPTARG ;;
    r) ref=$OPTARG ;;
    h) sed -n '2,24p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
bench=$build/zelkora-bench engine=$build/zelkora
anchor=${ANCHOR_PERFT:-$here/../shared/tools/anchor-perft}
data=$here/tests/data
export PATH="$PATH:/usr/games"
cores=$(nproc)
((jobs <= cores)) || jobs=$cores
first_j=$cpu
((first_j + jobs <= cores)) || first_j=$((cores - jobs))
want() { [[ ,$sections, == *,$1,* ]]; }

for f in "$bench" "$engine"; do [[ -x $f ]] || { echo "no executable $f" >&2; exit 2; }; done
if want search; then [[ -n $ref && -x $ref ]] || { echo "-r REF_BENCH: no executable '$ref'" >&2; exit 2; }; fi
if want perft; then [[ -x $anchor ]] || { echo "no executable $anchor" >&2; exit 2; }; fi
if want ogdb; then command -v polyglot >/dev/null || { echo "polyglot is missing" >&2; exit 2; }; fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pin1=(taskset -c "$cpu")
pinj=(taskset -c "$first_j-$((first_j + jobs - 1))")
summary=()

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Wall-clock seconds of one command; its standard output goes to the file $out (default: nowhere).
seconds() {
  local start=$EPOCHREALTIME
  "$@" >"${out:-/dev/null}" 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.4f", b - a}'
}
# Prints one pair and its ratio (a/b when higher is better, else b/a), and keeps the ratio for the
# summary under the short name.
report() {  # label short_name higher_is_better(1|0) name_a name_b "values_a" "values_b"
  local ma mb r
  ma=$(median $6) mb=$(median $7)
  if (($3)); then r=$(awk -v a="$ma" -v b="$mb" 'BEGIN {printf "%.2f", a / b}')
  else r=$(awk -v a="$ma" -v b="$mb" 'BEGIN {printf "%.2f", b / a}'); fi
  echo "$1"
  printf '  %-22s %s  median %s\n' "$4" "$6" "$ma" "$5" "$7" "$mb"
  echo "  ratio $r"
  summary+=("$(printf '  %-36s %s' "$2" "$r")")
}

echo "cores $cores, runs $runs, pinned from CPU $cpu, build $build"

if want search; then
  ours="" theirs=""
  for ((i = 0; i < runs; ++i)); do
    theirs+=" $("${pin1[@]}" "$ref" search | awk '/^nps /{print $2}')"
    result=$("${pin1[@]}" "$bench" search)
    grep -qx "signature matches" <<<"$result" || { echo "search signature differs" >&2; exit 1; }
    ours+=" $(awk '/^nps /{print $2}' <<<"$result")"
  done
  report "search: zelkora-bench search nps against $ref" "search (aim 1.8)" 1 build reference "$ours" "$theirs"
fi

if want perft; then
  for row in "start position|startpos|6|119060324" \
    "kiwipete|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -|5|193690690"; do
    IFS='|' read -r name fen depth leaves <<<"$row"
    args=(perft "$depth")
    [[ $fen == startpos ]] || args+=("$fen")
    ours="" theirs=""
    for ((i = 0; i < runs; ++i)); do
      result=$("${pin1[@]}" "$bench" "${args[@]}")
      grep -qx "nodes $leaves" <<<"$result" || { echo "perft $name: not $leaves leaves" >&2; exit 1; }
      ours+=" $(awk '/^nps /{print $2}' <<<"$result")"
      theirs+=" $("${pin1[@]}" "$anchor" -n 1 "$fen" "$depth")"
    done
    report "perft: $name depth $depth, nps against Stockfish" "perft $name d$depth (aim 1.0)" 1 \
      zelkora-bench anchor-perft "$ours" "$theirs"
  done
fi

if want ogdb; then
  for pgn in twic0920 Carlsen; do
    ours="" theirs=""
    for ((i = 0; i < runs; ++i)); do
      ours+=" $(cd "$tmp" && out=ours.log seconds "${pin1[@]}" "$engine" --max_depth 7 gen_ogdb "$data/pgn/$pgn.pgn" ours.db)"
      theirs+=" $(cd "$tmp" && seconds "${pin1[@]}" polyglot make-book -pgn "$data/pgn/$pgn.pgn" -bin theirs.bin -max-ply 7)"
    done
    report "gen_ogdb: $pgn.pgn, seconds against polyglot make-book -max-ply 7" "gen_ogdb $pgn (aim 1.0)" 0 \
      gen_ogdb make-book "$ours" "$theirs"
  done
fi

if want epd; then
  depth_args=()
  [[ -z $epd_depth ]] || depth_args=(--max_depth "$epd_depth")
  one="" many=""
  for ((i = 0; i < runs; ++i)); do
    one+=" $(seconds "${pin1[@]}" "$engine" "${depth_args[@]}" epd "$data/epd/ECM.epd")"
    many+=" $(seconds "${pinj[@]}" "$engine" "${depth_args[@]}" -j "$jobs" epd "$data/epd/ECM.epd")"
  done
  report "epd: ECM.epd${epd_depth:+ to depth $epd_depth}, seconds with -j $jobs on CPUs $first_j-$((first_j + jobs - 1)) against one thread" \
    "epd -j $jobs speed-up (aim $(awk -v n="$jobs" 'BEGIN {print 0.7 * n}'))" 0 "-j $jobs" "one thread" "$many" "$one"
fi

echo "summary (medians of $runs alternating runs, $cores cores):"
printf '%s\n' "${summary[@]}"
