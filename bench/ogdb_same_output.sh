#!/usr/bin/env bash
# Checks that two engine builds write the same opening database, the same decision log (standard
# output) and the same progress lines (standard error) for every PGN file of tests/data/pgn at
# several ply counts. Run it with a build of the previous commit as REFERENCE before keeping a
# change to the database build; it prints one line per case and exits 1 on the first difference.
#
# usage: bench/ogdb_same_output.sh REFERENCE [CANDIDATE]
#   CANDIDATE defaults to build/zelkora under the source folder; PLIES overrides the ply counts.
set -eu -o pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
ref=${1:?usage: $0 REFERENCE [CANDIDATE]}
new=${2:-$here/build/zelkora}
plies=${PLIES:-"0 1 2 5 7 12 40 400"}
for b in "$ref" "$new"; do [[ -x $b ]] || { echo "no executable $b" >&2; exit 2; }; done
ref=$(realpath "$ref")
new=$(realpath "$new")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for pgn in "$here"/tests/data/pgn/*.pgn; do
  for p in $plies; do
    for side in ref new; do
      bin=$ref
      [[ $side == new ]] && bin=$new
      rc=0
      (cd "$work" && exec "$bin" --max_depth "$p" gen_ogdb "$pgn" "$side.bin" >"$side.out" 2>"$side.err") || rc=$?
      echo "$rc" >"$work/$side.rc"
    done
    verdict=same
    for f in bin out err rc; do
      cmp -s "$work/ref.$f" "$work/new.$f" || { verdict="DIFFERENT ($f)"; status=1; }
    done
    printf '%-20s plies %4s  %s (%s bytes of database, %s of log)\n' "$(basename "$pgn")" "$p" "$verdict" \
      "$(stat -c %s "$work/new.bin")" "$(stat -c %s "$work/new.out")"
    [[ $status == 0 ]] || exit 1
  done
done
