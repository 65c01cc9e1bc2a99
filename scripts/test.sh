#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UBSan) and runs the whole
# default test suite inside a private network namespace, under a German locale
# whose decimal mark is a comma. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/common.sh"
# Number texts must not depend on the locale: fails fast, before the build.
"$root/scripts/lint.sh"

build="${QUORVANE_BUILD_DIR:-$root/build/test}"
build_tree "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=address,undefined

export LC_ALL=de_DE.UTF-8
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
exec "$root/tools/isolated" ctest --output-on-failure -j "$(nproc)" -LE '^(tsan|fuzz|slow|realtime)$' "$@"
