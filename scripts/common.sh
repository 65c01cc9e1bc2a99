# Sourced by the build scripts. Sets `root`, installs what is missing, points
# ccache at its default cache with paths hashed relative to the source root
# (so that a fresh clone in another folder hits what earlier builds stored),
# and offers `build_tree DIR [CMAKE ARGS...]`: configure with Ninja and build.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" ${QUORVANE_DEPS_FLAGS:-}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"

build_tree() {
  local dir="$1"
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
