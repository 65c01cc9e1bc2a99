#!/usr/bin/env bash
# Builds Quorvane (Release: the application and its resources, nothing else)
# and starts it. Arguments go to the application.
set -euo pipefail
# Without a display Qt aborts at start: say so before anything is built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "scripts/run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); to run without one: QT_QPA_PLATFORM=offscreen scripts/run.sh (it then shows nothing; stop it with Ctrl+C)" >&2
  exit 1
fi
source "$(dirname "$0")/common.sh"
# The udev rule that lets the user at the seat open USB DMX interfaces:
# installed when this user may write the rules folder and it is not there
# yet (otherwise the README says how).
rule="$root/resources/udev/60-quorvane.rules"
rules_dir=/etc/udev/rules.d
if [ -f "$rule" ] && [ -d "$rules_dir" ] && [ -w "$rules_dir" ] && ! cmp -s "$rule" "$rules_dir/60-quorvane.rules"; then
  cp "$rule" "$rules_dir/60-quorvane.rules" && echo "scripts/run.sh: installed $rules_dir/60-quorvane.rules" >&2
  command -v udevadm >/dev/null && udevadm control --reload-rules 2>/dev/null || true
fi
build="$root/build/release"
build_tree "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF -- quorvane
exec "$build/app/quorvane" "$@"
