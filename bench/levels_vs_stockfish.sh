#!/usr/bin/env bash
# The full engine's strength levels against Stockfish at the same UCI_Elo, one match a level, and
# the games of each annotated, for the calibration table: per level the score and, for both sides,
# the mean drop in expected score a move and the rates of ?!, ?, ?? a hundred moves.
#
#   bench/levels_vs_stockfish.sh [-e ENGINE_CMD] [-a ANNOTATOR] [-n GAMES] [-t TC] [-c CONCURRENCY]
#                                [-p CPUS] [-j JOBS] [-N NODES] [-o OUT_DIR] [-s SEED] [-O] [LEVEL ...]
#
# LEVEL is a UCI_Elo (1500 1800 2100 2400 by default); GAMES 200, TC 10+0.1, CONCURRENCY 3, CPUS
# 0-5, OUT_DIR levels. -O plays the levels against each other instead: each LEVEL against the next
# one (both Zelkora), so that the table shows the steps of the ladder. The annotator (ANNOTATOR,
# build/zelkora by default) judges every move at NODES nodes (200000) with JOBS games at once (3)
# on CPUS. A level whose table row already exists in OUT_DIR is not played again, so an
# interrupted run resumes. Each match's summary goes to OUT_DIR/LEVEL/summary.txt, its annotated
# games to OUT_DIR/LEVEL/annotated.pgn and the annotator's table to OUT_DIR/LEVEL/annotate.txt; the
# table of all levels is printed at the end and kept in OUT_DIR/table.txt. Needs the match tool
# beside the source folder (MATCH=/path/to/match names it otherwise) and Debian's stockfish.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
MATCH=${MATCH:-$here/../shared/tools/match}
engine="$here/build/zelkora uci"
annotator="$here/build/zelkora"
games=200
tc=10+0.1
concurrency=3
cpus=0-5
jobs=3
nodes=200000
out=levels
seed=1
ladder=0
while getopts "e:a:n:t:c:p:j:N:o:s:Oh" opt; do
  case $opt in
    e) engine=$OPTARG ;;
    a) annotator=$OPTARG ;;
    n) games=$OPTARG ;;
    t) tc=$OPTARG ;;
    c) concurrency=$OPTARG ;;
    p) cpus=$OPTARG ;;
    j) jobs=$OPTARG ;;
    N) nodes=$OPTARG ;;
    o) out=$OPTARG ;;
    s) seed=$OPTARG ;;
    O) ladder=1 ;;
    *) sed -n '2,17s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(1500 1800 2100 2400)
[ "$ladder" = 0 ] || [ ${#levels[@]} -ge 2 ] || { echo "-O needs two levels or more" >&2; exit 2; }
mkdir -p "$out"

# The annotator's row of a player (games, moves, mean drop, ?! ? ?? a hundred moves), or dashes.
player_row() {
  awk -v name="$2" '$NF == name && NF == 7 { printf "%5s %7s %7s %6s %5s %6s", $1, $2, $3, $4, $5, $6; found = 1 }
                    END { if (!found) printf "%5s %7s %7s %6s %5s %6s", "-", "-", "-", "-", "-", "-" }' "$1"
}

count=${#levels[@]}
[ "$ladder" = 0 ] || count=$((count - 1))
for ((i = 0; i < count; ++i)); do
  level=${levels[$i]}
  dir=$out/$level
  if [ -s "$dir/annotate.txt" ]; then
    echo "$level: done before, skipped"
    continue
  fi
  rm -rf "$dir"
  name1=zelkora-$level
  args=(-1 "$engine" --name1 "$name1" --option1 Engine=full --option1 Hash=64 --option1 Threads=1
        --option1 UCI_LimitStrength=true --option1 "UCI_Elo=$level"
        -n "$games" -t "$tc" -c "$concurrency" --cpus "$cpus" --seed "$seed" --out "$dir" --no-io-log)
  if [ "$ladder" = 0 ]; then
    name2=stockfish-$level
    args+=(-2 stockfish --name2 "$name2" --option2 Threads=1 --option2 Hash=16
           --option2 UCI_LimitStrength=true --option2 "UCI_Elo=$level")
  else
    other=${levels[$((i + 1))]}
    name2=zelkora-$other
    args+=(-2 "$engine" --name2 "$name2" --option2 Engine=full --option2 Hash=64 --option2 Threads=1
           --option2 UCI_LimitStrength=true --option2 "UCI_Elo=$other")
  fi
  echo "$level: $name1 vs $name2, $games games at $tc"
  "$MATCH" "${args[@]}" > "$dir.log" 2>&1 || true
  [ -s "$dir/games.pgn" ] || { echo "$level: no games (see $dir.log)"; continue; }
  taskset -c "$cpus" "$annotator" annotate "$dir/games.pgn" --nodes "$nodes" --jobs "$jobs" --players \
    --out "$dir/annotated.pgn" 2> "$dir/annotate.txt" || echo "$level: annotate failed (see $dir/annotate.txt)"
done

{
  echo "level  score (zelkora)           | zelkora: games   moves  drop   ?!/100 ?/100 ??/100 | opponent: games moves drop ?!/100 ?/100 ??/100"
  for ((i = 0; i < count; ++i)); do
    level=${levels[$i]}
    dir=$out/$level
    other=stockfish-$level
    [ "$ladder" = 0 ] || other=zelkora-${levels[$((i + 1))]}
    score=$(sed -n 's/.*(\([0-9.]*\/[0-9]*\) points).*/\1/p' "$dir/summary.txt" 2>/dev/null | head -n 1)
    elo=$(sed -n 's/^Elo [^:]*: \([-+0-9]*\),.*/\1/p' "$dir/summary.txt" 2>/dev/null | head -n 1)
    row1=$(player_row "$dir/annotate.txt" "zelkora-$level" 2>/dev/null || true)
    row2=$(player_row "$dir/annotate.txt" "$other" 2>/dev/null || true)
    printf "%-6s %-10s Elo %-6s vs %-15s | %s | %s\n" "$level" "${score:--}" "${elo:--}" "$other" "$row1" "$row2"
  done
} | tee "$out/table.txt"
