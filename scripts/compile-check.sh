#!/usr/bin/env bash
# Compiles the whole tree (libraries, application, tests, benchmarks, fuzz
# seed replays) with clang 16 in the Release configuration, without
# sanitizers, in build/check, and runs nothing: clang's warnings and those the
# optimiser finds stop it where the test build (GCC at -O1) passes.
set -euo pipefail
QUORVANE_DEPS_FLAGS=--clang source "$(dirname "$0")/common.sh"
build="${QUORVANE_CHECK_DIR:-$root/build/check}"
build_tree "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-16 \
  -DCMAKE_CXX_COMPILER=clang++-16 -DQUORVANE_SHARED_LIBS=ON
