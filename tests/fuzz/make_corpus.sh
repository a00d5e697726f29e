#!/usr/bin/env bash
# Builds the seed corpora of the fuzz harnesses from the test data of tests/data, the fixtures and FEN
# texts of the unit tests and the hand-written seeds of tests/fuzz/seeds, one directory per
# harness:
#
#   make_corpus.sh OUT_DIR [DATA_DIR] [ENGINE]
#
# OUT_DIR/<harness>/ receives small files (one EPD line, one SAN token, a few PGN games, ...).
# DATA_DIR defaults to tests/data of the source tree. ENGINE, an engine binary,
# is used only to build database files for the database harness (gen_ogdb over a few games);
# without it that corpus holds hand-made files only. Existing files are kept, so a corpus that
# grew during earlier runs stays.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
out="${1:?usage: make_corpus.sh OUT_DIR [DATA_DIR] [ENGINE]}"
data="${2:-$src/tests/data}"
engine="${3:-}"

HARNESSES="$(grep -E '^[a-z_]+$' "$here/harnesses.txt" | tr '\n' ' ')"
for h in $HARNESSES; do mkdir -p "$out/$h"; done

# Writes stdin to OUT_DIR/<harness>/seed-<name>.
put() { cat >"$out/$1/seed-$2"; }

# EPD lines, as they are in the files (CRLF ends and a missing final newline included), and the
# FEN set-ups of the PGN files and FEN literals of the unit tests.
for f in "$data"/epd/*.epd "$src"/tests/fixtures/*/*.epd; do
  [ -e "$f" ] || continue
  base="$(basename "$f" .epd)"
  awk -v dir="$out/epd_line" -v base="$base" \
    '{ name = sprintf("%s/seed-%s-%04d", dir, base, NR); printf "%s", $0 > name; close(name) }' "$f"
done
{ grep -h -o '^\[FEN "[^"]*"' "$data"/pgn/*.pgn || true; } | sed 's/^\[FEN "//; s/"$//' | sort -u | awk 'NR <= 200' |
  awk -v dir="$out/epd_line" '{ name = sprintf("%s/seed-pgnfen-%04d", dir, NR); printf "%s", $0 > name; close(name) }'
{ grep -h -o '"[1-8pnbrqkPNBRQK/]*/[1-8pnbrqkPNBRQK/]* [wb] [-KQkq]* [-a-h1-8]*[^"]*"' "$src"/tests/*.cpp || true; } |
  sed 's/^"//; s/"$//' | sort -u |
  awk -v dir="$out/epd_line" '{ name = sprintf("%s/seed-tests-%04d", dir, NR); printf "%s", $0 > name; close(name) }'

# SAN tokens: the bm/am moves of the EPD files and the move words of a slice of each PGN file.
{
  { grep -h -o -E '(bm|am) [^;]*' "$data"/epd/*.epd || true; } | sed -E 's/^(bm|am) //' | tr ' ,' '\n\n'
  for f in "$data"/pgn/*.pgn; do
    head -n 3000 "$f" | tr -d '\r' | grep -v '^\[' | sed 's/{[^}]*}//g' | tr ' ' '\n' |
      sed -E 's/^[0-9]+\.+//'
  done
} | { grep -E '^[a-hKQRBNO0o][-a-h1-8xKQRBNO=+#o0]*$' || true; } | sort -u | awk 'NR <= 3000' |
  awk -v dir="$out/san" '{ name = sprintf("%s/seed-%04d", dir, NR); printf "%s", $0 > name; close(name) }'

# PGN: the first games of each file, one game to a file, with their own line ends, and a few
# files of several games in a row.
for f in "$data"/pgn/*.pgn "$src"/tests/fixtures/*/*.pgn; do
  [ -e "$f" ] || continue
  base="$(basename "$f" .pgn)"
  awk -v dir="$out/pgn" -v base="$base" '
    /^\[Event / { games++; if (name) close(name); if (games > 60) exit;
                  name = sprintf("%s/seed-%s-%02d", dir, base, games) }
    name { print > name }' "$f"
  awk '/^\[Event / { if (++games > 4) exit } { print }' "$f" | put pgn "$base-first4"
done

# Hand-written seeds: xboard and UCI sessions (one command a line), command lines (one argument a line,
# turned into NUL-ended arguments) and PGN oddities.
for f in "$here"/seeds/xboard/*.txt; do [ -e "$f" ] && put xboard "$(basename "$f" .txt)" <"$f"; done
for f in "$here"/seeds/uci/*.txt; do [ -e "$f" ] && put uci "$(basename "$f" .txt)" <"$f"; done
for f in "$here"/seeds/cmdline/*.args; do
  [ -e "$f" ] && tr '\n' '\0' <"$f" | put cmdline "$(basename "$f" .args)"
done
for f in "$here"/seeds/pgn/*.pgn; do [ -e "$f" ] && put pgn "hand-$(basename "$f" .pgn)" <"$f"; done
for f in "$here"/seeds/training/*.txt; do [ -e "$f" ] && put training_line "$(basename "$f" .txt)" <"$f"; done
# Training records: text lines and the same positions as 32-byte records.
for f in "$here"/seeds/record/*; do [ -e "$f" ] && put training_record "$(basename "$f")" <"$f"; done
# The data generator's state files: with settings, and one of a file written before they were kept.
for f in "$here"/seeds/state/*.txt; do [ -e "$f" ] && put record_state "$(basename "$f" .txt)" <"$f"; done
# Position lists: the EPD files whole, and the first lines of the opening sets.
for f in "$data"/epd/*.epd "$src"/bench/openings/*.epd; do
  [ -e "$f" ] && head -n 40 "$f" | put position_list "$(basename "$f" .epd)"
done

# Network files: the test nets whole, their headers alone and with a few weights (the harness
# stretches a short body to the size its header asks for).
for f in "$src"/tests/fixtures/nnue/*.nnue; do
  [ -e "$f" ] || continue
  base="$(basename "$f" .nnue)"
  put nnue "$base" <"$f"
  head -c 44 "$f" | put nnue "$base-header"
  head -c 300 "$f" | put nnue "$base-300"
done

# The trainer's files: a network file's header (hidden 16, one bucket), a checkpoint's start, and
# records of the start position (one, two of one game, and one cut short).
start_record='\377\377\000\000\000\000\377\377\026\102\045\141\000\000\000\000\210\210\210\210\236\312\255\351\100\000\001\000\031\000\001\000'
{ printf 'ZKNN'; printf '\001\000\000\000\000\003\000\000\020\000\000\000\001\000\000\000\001\000\000\000';
  printf '\377\000\000\000\100\000\000\000\220\001\000\000'; head -c 8 /dev/zero; } | put train_inputs net-header
{ printf 'ZKTC\001\000\000\000\020\000\000\000\001\000\000\000\001\000\000\000'; head -c 64 /dev/zero; } |
  put train_inputs checkpoint-start
printf "$start_record" | put train_inputs record
{ printf "$start_record"; printf "$start_record" | head -c 26; printf '\002\000\031\000\001\000'; } |
  put train_inputs records-one-game
printf "$start_record" | head -c 20 | put train_inputs record-cut

# Database files: empty, one record, a record with indices beyond any move list, a size that is no
# multiple of 16, and (with an engine) real databases built from a few games, whole and cut.
: | put ogdb empty
head -c 16 /dev/zero | put ogdb zero-record
{ head -c 8 /dev/zero; printf '\377\376\375\374\373\372\371\370'; } | put ogdb high-indices
head -c 23 /dev/zero | put ogdb odd-size
if [ -n "$engine" ] && [ -x "$engine" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  for f in "$data"/pgn/twic0920.pgn "$data"/pgn/Carlsen.pgn; do
    base="$(basename "$f" .pgn)"
    awk '/^\[Event / { if (++games > 600) exit } { print }' "$f" >"$tmp/$base.pgn"
    if "$engine" --max_depth 10 gen_ogdb "$tmp/$base.pgn" "$tmp/$base.ogdb" >/dev/null 2>&1 &&
       [ -s "$tmp/$base.ogdb" ]; then
      put ogdb "$base" <"$tmp/$base.ogdb"
      head -c 160 "$tmp/$base.ogdb" | put ogdb "$base-10"
      head -c 100 "$tmp/$base.ogdb" | put ogdb "$base-cut"
    fi
  done
fi

# The whole-game reader starts from the same games.
cp -n "$out"/pgn/* "$out/pgn_game/" 2>/dev/null || true

for h in $HARNESSES; do
  echo "corpus $h: $(find "$out/$h" -type f | wc -l) files"
done
