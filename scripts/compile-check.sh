#!/usr/bin/env bash
# The compile check: what the test build (GCC, sanitizers, libraries at -O1,
# tests at -O0) does not see, in build/check. Runs nothing.
#  1. GCC at -O2 builds the whole tree (libraries, application, tests,
#     benchmarks) a source at a time, as a user's optimised build does: the
#     warnings GCC only gives once it inlines and tracks values (array
#     bounds, string overflows, values used uninitialised) stop it. Which
#     statements draw them depends on what GCC inlines, so a unity build
#     (several sources a unit) would not show the ones a user meets.
#  2. clang 16 runs its front end over each library, application and
#     benchmark source on its own, with the Release configuration's flags:
#     clang's warnings come from its front end at any optimisation level, so
#     no code is generated for them; and a source that leans on what another
#     one of its unity unit included shows there. The tests, which only the
#     test build compiles, are read as that build reads them, a folder's
#     sources a few at a time as one unit.
# The GCC pass costs about one optimised build of the whole tree; the clang
# pass, which generates no code, a fraction of one.
set -euo pipefail
QUORVANE_DEPS_FLAGS=--clang source "$(dirname "$0")/common.sh"
build="${QUORVANE_CHECK_DIR:-$root/build/check}"
jobs="$(build_jobs)"

# Debug information is left out: nothing here is run or debugged.
# Every failing unit is reported, not only the first.
cmake -S "$root" -B "$build/gcc" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DQUORVANE_SHARED_LIBS=ON -DQUORVANE_UNITY=OFF >/dev/null
gcc_status=0
cmake --build "$build/gcc" -j "$jobs" -- -k 0 || gcc_status=$?

clang_build="$build/clang"
cmake -S "$root" -B "$clang_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-16 \
  -DCMAKE_CXX_COMPILER=clang++-16 -DQUORVANE_TEST_UNITY=ON >/dev/null
"$root/scripts/front_end_check.py" "$clang_build" "$jobs"
exit "$gcc_status"
