#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them; each prints its ratios.
# Arguments go to every benchmark program (for example --benchmark_filter=Copy).
# Benchmarks that draw through Qt do so offscreen unless the caller chose a
# platform.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$root/build/release"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
build_tree "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
