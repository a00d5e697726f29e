#!/usr/bin/env bash
# Checks that every include between the program's folders runs downward.
#
# The folders are ranked, lowest first; a file may include files of its own folder and of folders
# ranked below it, never of a folder ranked above it or beside it (same rank, other folder). Two
# more rules keep the engines apart: the full engine includes neither the classic evaluation (eval/)
# nor the classic driver (search/dispatcher.h), and the classic search never includes full/.
# bench/, tools/ and tests/ stand beside the program and may include any folder.
# Prints every offending line and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A RANK=(
  [core]=0
  [movegen]=1
  [eval]=2 [notation]=2 [book]=2
  [search]=3
  [full]=4
  [io]=5
  [session]=6 [cmdline]=6
  [xboard]=7 [uci]=7 [modes]=7
  [app]=8
)

status=0
for dir in "${!RANK[@]}"; do
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    lineno=${rest%%:*}
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' <<<"${rest#*:}")
    [ -n "$target" ] || continue
    [ "$target" = "$dir" ] && continue
    included=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"${rest#*:}")
    if [ -z "${RANK[$target]+x}" ]; then
      echo "$file:$lineno: includes $included from $target/, which is no folder of the program"
      status=1
    elif [ "${RANK[$target]}" -ge "${RANK[$dir]}" ]; then
      echo "$file:$lineno: $dir/ includes $included from $target/, which is not below it"
      status=1
    elif [ "$dir" = full ] && { [ "$target" = eval ] || [ "$included" = search/dispatcher.h ]; }; then
      echo "$file:$lineno: the full engine includes the classic engine's $included"
      status=1
    fi
  done < <(grep -n '#[[:space:]]*include[[:space:]]*"' "$dir"/*.h "$dir"/*.cpp 2>/dev/null || true)
done
[ $status -eq 0 ] && echo "check_layers: every include runs downward"
exit $status
