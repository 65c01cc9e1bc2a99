#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UBSan) and runs the whole
# default test suite inside a private network namespace, under a German locale
# whose decimal mark is a comma. Extra arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/common.sh"
# Number texts must not depend on the locale: fails fast, before the build.
"$root/scripts/lint.sh"

build="${QUORVANE_BUILD_DIR:-$root/build/test}"
# Line tables only: sanitizer reports keep file and line, and the build tree
# and its links stay a fraction of the size that full debug information takes.
# The project's libraries are shared: each test program links against them
# instead of copying them in. The benchmarks, which this build never runs,
# are left out (scripts/bench.sh and scripts/compile-check.sh build them).
build_tree "$build" -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=address,undefined \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQUORVANE_SHARED_LIBS=ON \
  -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_UNITY=ON

export LC_ALL=de_DE.UTF-8
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
# fontconfig and Qt's plugin loading keep caches for the life of the process.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# Qt wants a private runtime folder; the user's own is left alone.
XDG_RUNTIME_DIR="$(mktemp -d)"  # mode 0700
# Files the tests write to their temporary folder are this run's own: another
# run of the suite on the machine (another tree, or a second clone) writes
# files of the same names into a folder of its own.
TEST_TMPDIR="$(mktemp -d)"
export XDG_RUNTIME_DIR TEST_TMPDIR
trap 'rm -rf "$XDG_RUNTIME_DIR" "$TEST_TMPDIR"' EXIT
# The user's folders are the run's own too: whatever a check that does not
# make its own writes to a home, configuration, data, cache or state folder
# lands in the run's temporary folder, never in the user's (root's, in CI).
# Each test program makes its own inside it (tests/support/user_folders.h).
for folder in home config data cache state; do mkdir -m 0700 "$TEST_TMPDIR/$folder"; done
export HOME="$TEST_TMPDIR/home" XDG_CONFIG_HOME="$TEST_TMPDIR/config" XDG_DATA_HOME="$TEST_TMPDIR/data" \
  XDG_CACHE_HOME="$TEST_TMPDIR/cache" XDG_STATE_HOME="$TEST_TMPDIR/state"
cd "$build"
"$root/tools/isolated" ctest --output-on-failure -j "$(nproc)" -LE '^(tsan|fuzz|slow|realtime)$' "$@"
