#!/usr/bin/env bash
# Runs play_positions.js against an engine binary, with node-uci installed into a folder of the
# build directory (from this folder's package.json and package-lock.json, once):
#
#   run.sh ENGINE BUILD_DIR
#
# Without Node.js (node and npm) the run is skipped with a message and status 0.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
engine="$(cd "$(dirname "${1:?usage: run.sh ENGINE BUILD_DIR}")" && pwd)/$(basename "$1")"
build="${2:?usage: run.sh ENGINE BUILD_DIR}"

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "uci-client: skipped: Node.js (node and npm) is not installed (Debian: apt-get install nodejs npm)"
  exit 0
fi

dir="$build/uci-client"
mkdir -p "$dir"
if ! cmp -s "$here/package-lock.json" "$dir/package-lock.json" || [ ! -d "$dir/node_modules/node-uci" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$dir/"
  (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi
NODE_PATH="$dir/node_modules" node "$here/play_positions.js" "$engine"
