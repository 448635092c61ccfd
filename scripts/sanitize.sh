#!/usr/bin/env bash
# Builds the program and its tests with the address and undefined-behaviour sanitizers into a
# folder of its own (build-sanitize/, or SANITIZE_DIR) and runs the whole test suite there, on
# both databases (the private PostgreSQL server of scripts/pg.sh, as scripts/test.sh does).
# A finding ends the test that met it with a failure; arguments go to ctest.
#
#   bash scripts/sanitize.sh            # everything
#   bash scripts/sanitize.sh -R excel   # the tests whose names match
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR="${SANITIZE_DIR:-build-sanitize}"
KV_SANITIZE=1 bash scripts/build.sh
eval "export $(bash scripts/pg.sh)"
export QT_QPA_PLATFORM=offscreen
# Leaks are not looked for: Qt keeps process-wide objects until exit. Everything else stops
# the test at once with a report.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:halt_on_error=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$BUILD_DIR" && ctest --output-on-failure --timeout 3000 -j"${KV_JOBS:-$(nproc)}" "$@"
