# Sourced by the build scripts. Sets `root`, installs what is missing, points
# ccache at its default cache with paths hashed relative to the source root
# (so that a fresh clone in another folder hits what earlier builds stored),
# and offers `build_tree DIR [CMAKE ARGS...] [-- TARGET...]`: configure with
# Ninja and build the targets named (all without any).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" ${QUORVANE_DEPS_FLAGS:-}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# The test programs use precompiled headers (tests/CMakeLists.txt), which
# ccache caches only with these sloppinesses; a header is included through
# the compiler's -include, as ccache requires of GCC's precompiled headers.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# Jobs at once: QUORVANE_JOBS, or one per core while the available memory
# leaves about 400 MB to each (a sanitizer compile of a Qt source takes about
# 300 MB, and a link more).
build_jobs() {
  if [ -n "${QUORVANE_JOBS:-}" ]; then
    if ! [[ "$QUORVANE_JOBS" =~ ^[1-9][0-9]*$ ]]; then
      echo "QUORVANE_JOBS must be a whole number of at least 1, not '$QUORVANE_JOBS'" >&2
      return 1
    fi
    echo "$QUORVANE_JOBS"
    return
  fi
  local cores mem_kb by_memory
  cores="$(nproc)"
  mem_kb="$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)"
  by_memory=$(( ${mem_kb:-0} / (400 * 1024) ))
  if [ "$by_memory" -lt 1 ]; then by_memory=1; fi
  if [ "$by_memory" -lt "$cores" ]; then echo "$by_memory"; else echo "$cores"; fi
}

build_tree() {
  local dir="$1"
  shift
  local args=() targets=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  if [ "$#" -gt 0 ]; then shift; fi
  for t in "$@"; do targets+=(--target "$t"); done
  local jobs
  jobs="$(build_jobs)"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}
