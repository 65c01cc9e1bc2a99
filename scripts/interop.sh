#!/usr/bin/env bash
# Builds the test configuration as scripts/test.sh does and runs only the
# checks against real peers (label interop: olad, tshark, oscsend, ...)
# inside a private network namespace, for quick turns while working on a
# protocol. Extra arguments go to ctest (scripts/interop.sh -R remote).
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="${QUORVANE_BUILD_DIR:-$root/build/test}"
build_tree "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=address,undefined \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQUORVANE_SHARED_LIBS=ON
export LC_ALL=de_DE.UTF-8
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
"$root/tools/isolated" ctest --output-on-failure -j "$(nproc)" -L interop "$@"
