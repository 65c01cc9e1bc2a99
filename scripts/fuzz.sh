#!/usr/bin/env bash
# Builds the fuzz targets with clang 16 and libFuzzer (build/fuzz) and runs
# each for QUORVANE_FUZZ_SECONDS (default 60) over a copy of its seed corpus.
# Extra arguments go to ctest (for example -R xml).
set -euo pipefail
QUORVANE_DEPS_FLAGS=--fuzz source "$(dirname "$0")/common.sh"
build="$root/build/fuzz"
build_tree "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 \
  -DCMAKE_CXX_COMPILER=clang++-16 -DQUORVANE_FUZZ=ON \
  -DQUORVANE_FUZZ_SECONDS="${QUORVANE_FUZZ_SECONDS:-60}"
cd "$build"
exec "$root/tools/isolated" ctest --output-on-failure -L '^fuzz$' "$@"
