#!/usr/bin/env bash
# Installs what is missing, builds, and starts korvalis on the embedded database.
# The installation folder is build/home unless KORVALIS_HOME names another.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh --target korvalis
export KORVALIS_HOME="${KORVALIS_HOME:-$PWD/build/home}"
mkdir -p "$KORVALIS_HOME"
cp -rn templates/. "$KORVALIS_HOME/" 2>/dev/null || true
exec ./build/src/korvalis "$@"
