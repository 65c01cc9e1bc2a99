#!/usr/bin/env bash
# Builds Quorvane (Release) and starts it. Arguments go to the application.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$root/build/release"
build_tree "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF
exec "$build/app/quorvane" "$@"
