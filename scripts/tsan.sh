#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration and runs the tests labelled tsan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
source "$root/scripts/ccache-env.sh"
build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=thread \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" exec "$root/tools/isolated" ctest --output-on-failure -j "$(nproc)" -L "^tsan$" "$@"
