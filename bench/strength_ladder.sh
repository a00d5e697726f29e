#!/usr/bin/env bash
# The full engine against the ladder of real opponents, one match per rung, at 10 s + 0.1 s with
# the runner's balanced openings, one thread each and Hash 64 where the opponent has one.
#
#   bench/strength_ladder.sh [-e ENGINE_CMD] [-c CONCURRENCY] [-p CPUS] [-o OUT_DIR] [-s SEED] [RUNG ...]
#
# RUNG is one of: classic fairymax hoichess sjeng phalanx gnuchess toga2 glaurung ethereal (all of
# them by default, in that order), optionally with ":GAMES" (fairymax:200). A rung whose summary
# already exists in OUT_DIR is skipped, so an interrupted ladder resumes where it stopped. Each
# rung's summary goes to OUT_DIR/RUNG/summary.txt; the last lines of all of them are printed at the
# end. SEED (1 by default) picks the runner's random order of the openings: a second run of the
# same rungs with another seed and OUT_DIR adds games on mostly other openings. Needs the match tool
# beside the source folder (MATCH=/path/to/match names it otherwise) and the opponents from Debian's
# packages in /usr/games.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
MATCH=${MATCH:-$here/../shared/tools/match}
engine="$here/build/zelkora uci"
concurrency=7
cpus=0-13
out=ladder
seed=1
while getopts "e:c:p:o:s:h" opt; do
  case $opt in
    e) engine=$OPTARG ;;
    c) concurrency=$OPTARG ;;
    p) cpus=$OPTARG ;;
    o) out=$OPTARG ;;
    s) seed=$OPTARG ;;
    *) sed -n '2,15s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
rungs=("$@")
[ ${#rungs[@]} -gt 0 ] || rungs=(classic:200 fairymax:200 hoichess:200 sjeng:400 phalanx:400 gnuchess:200 toga2:200 glaurung:200 ethereal:200)
mkdir -p "$out"

for rung in "${rungs[@]}"; do
  name=${rung%%:*}
  games=200
  [ "$rung" = "$name" ] || games=${rung#*:}
  dir=$out/$name
  if [ -s "$dir/summary.txt" ]; then
    echo "$name: done before, skipped"
    continue
  fi
  rm -rf "$dir"
  args=(-1 "$engine" --option1 Engine=full --option1 Hash=64 --option1 Threads=1 -n "$games" -t 10+0.1
        -c "$concurrency" --cpus "$cpus" --seed "$seed" --out "$dir" --no-io-log)
  case $name in
    classic) args+=(-2 "$engine" --name2 zelkora-classic --option2 Engine=classic) ;;
    fairymax|hoichess|sjeng|phalanx) args+=(-2 "$name" --proto2 xboard) ;;
    gnuchess) args+=(-2 "gnuchess -u" --option2 OwnBook=false) ;;
    toga2) args+=(-2 toga2 --option2 OwnBook=false --option2 Hash=64) ;;
    glaurung) args+=(-2 glaurung --option2 Threads=1 --option2 Hash=64) ;;
    ethereal) args+=(-2 ethereal-chess --option2 Threads=1 --option2 Hash=64) ;;
    *) echo "unknown rung $name" >&2; exit 2 ;;
  esac
  echo "$name: $games games"
  "$MATCH" "${args[@]}" > "$dir.log" 2>&1 || true
done

for rung in "${rungs[@]}"; do
  name=${rung%%:*}
  echo "== $name"
  [ -s "$out/$name/summary.txt" ] && tail -n 12 "$out/$name/summary.txt" || echo "(no summary)"
done
