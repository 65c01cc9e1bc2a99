#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration and runs the tests labelled tsan.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$root/build/tsan"
build_tree "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=thread
cd "$build"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}"
exec "$root/tools/isolated" ctest --output-on-failure -j "$(nproc)" -L '^tsan$' "$@"
