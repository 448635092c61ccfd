#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info), using ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/korvalis-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-15G}"
# Paths relative to the checkout, so that another clone of the project hits the same cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# Lets ccache cache the compiles that use the precompiled Qt headers.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
BUILD_DIR="${BUILD_DIR:-build}"
# KV_SANITIZE=1: with the address and undefined-behaviour sanitizers (scripts/sanitize.sh
# builds so into a folder of its own).
CONFIGURE=()
if [ -n "${KV_SANITIZE:-}" ]; then
  FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  CONFIGURE=(-DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS"
             -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
             -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined")
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "${CONFIGURE[@]}"
fi
cmake --build "$BUILD_DIR" -j"${KV_JOBS:-$(nproc)}" "$@"
