#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration and runs the tests labelled tsan.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$root/build/tsan"
build_tree "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=thread
cd "$build"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:suppressions=$root/scripts/tsan.supp}"
export QT_QPA_PLATFORM=offscreen
# Qt wants a private runtime folder; the user's own is left alone.
XDG_RUNTIME_DIR="$(mktemp -d)"  # mode 0700
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
"$root/tools/isolated" ctest --output-on-failure -j "$(nproc)" -L '^tsan$' "$@"
