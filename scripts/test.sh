#!/usr/bin/env bash
# Installs what is missing, builds everything, starts a local PostgreSQL server for the
# database tests and runs the whole test suite with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
eval "export $(bash scripts/pg.sh)"
export QT_QPA_PLATFORM=offscreen
cd build && ctest --output-on-failure -j"$(nproc)" "$@"
