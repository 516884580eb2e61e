#!/usr/bin/env bash
# Configures and builds one configuration: scripts/build.sh [BUILD_DIR] [extra cmake arguments...]
# LUMIVEX_TARGETS (names separated by blanks) builds only those targets and what they need.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
# Clones in other folders (CI) reuse the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
fi
targets=()
for t in ${LUMIVEX_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
