#!/usr/bin/env bash
# Runs scripts/run.sh from a scratch copy of scripts/ whose install-deps.sh
# and cmake are stand-ins that log their calls, and whose "application" only
# prints its arguments. Without a display it must stop at once with one line
# naming the offscreen way, before installing or building anything; with one
# it builds only the application, with QUORVANE_JOBS jobs when that is set.
# Usage: run_script_check.sh SCRIPTS_DIR
set -euo pipefail
scripts="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree/scripts" "$scratch/bin"
cp "$scripts/run.sh" "$scripts/common.sh" "$scratch/tree/scripts/"
cat >"$scratch/tree/scripts/install-deps.sh" <<'STUB'
#!/bin/sh
echo install-deps >>"$LOG"
STUB
cat >"$scratch/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$LOG"
if [ "$1" = "--build" ]; then
  mkdir -p "$2/app"
  printf '#!/bin/sh\necho "started $*"\n' >"$2/app/quorvane"
  chmod +x "$2/app/quorvane"
fi
STUB
chmod +x "$scratch/tree/scripts/install-deps.sh" "$scratch/bin/cmake"

failures=0
# name | environment | exit status | what it prints (regex) | what the log holds (regex, or "empty")
while IFS='|' read -r name vars status output log; do
  export LOG="$scratch/$name.log"
  : >"$LOG"
  rm -rf "$scratch/tree/build"
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QUORVANE_JOBS PATH="$scratch/bin:$PATH" \
    $vars timeout 20 "$scratch/tree/scripts/run.sh" --flag >"$scratch/$name.out" 2>&1
  got=$?
  set -e
  lines="$(wc -l <"$scratch/$name.out")"
  if [ "$got" != "$status" ]; then
    echo "$name: exit $got, expected $status"; failures=1
  elif ! grep -Eq "$output" "$scratch/$name.out" || { [ "$status" != 0 ] && [ "$lines" != 1 ]; }; then
    echo "$name: printed:"; cat "$scratch/$name.out"; failures=1
  elif [ "$log" = empty ] && [ -s "$LOG" ]; then
    echo "$name: ran before stopping:"; cat "$LOG"; failures=1
  elif [ "$log" != empty ] && ! grep -Eq -- "$log" "$LOG"; then
    echo "$name: build calls:"; cat "$LOG"; failures=1
  fi
done <<'CASES'
no_display||1|QT_QPA_PLATFORM=offscreen scripts/run.sh.*Ctrl\+C|empty
x11|DISPLAY=:7|0|^started --flag$|^cmake --build .*/build/release -j [0-9]+ --target quorvane$
wayland|WAYLAND_DISPLAY=wayland-7|0|^started --flag$|--target quorvane$
offscreen|QT_QPA_PLATFORM=offscreen|0|^started --flag$|-DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF
jobs_set|DISPLAY=:7 QUORVANE_JOBS=3|0|^started|--build .* -j 3 --target quorvane$
jobs_not_a_number|DISPLAY=:7 QUORVANE_JOBS=lots|1|QUORVANE_JOBS must be a whole number|^install-deps$
CASES
exit "$failures"
