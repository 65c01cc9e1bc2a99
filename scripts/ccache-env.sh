# Sourced by the build scripts: ccache keeps its default cache folder, and
# hashes paths relative to the source root so that a fresh clone in another
# folder hits what earlier builds stored.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
