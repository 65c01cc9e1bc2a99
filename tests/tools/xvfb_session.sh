# Sourced by the checks that run programs on a private X server: starts Xvfb
# on a display number it picks itself (no window manager), exports DISPLAY
# and a fresh HOME, configuration and 0700 runtime folder, and stops the
# server at exit. Defines fail MESSAGE, and wait_for TENTHS COMMAND... which
# retries COMMAND every tenth of a second until it succeeds (status 1 after
# TENTHS tries). Skips the check (status 77) without Xvfb or xdotool. The
# screen is 1280 x 1024 unless xvfb_screen (WxHxDEPTH) says otherwise.
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool is missing"; exit 77; }
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/home" "$work/config" "$work/runtime" "$work/data"
chmod 700 "$work/runtime"
cd "$work" || exit 1
unset XDG_CACHE_HOME XDG_STATE_HOME WAYLAND_DISPLAY
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb

fail() {
  echo "$*"
  exit 1
}

wait_for() {
  tries="$1"
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# No reset when the last client goes (the application between two starts):
# a client that connects while the server resets may wait for ever.
Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp -noreset 3> display.txt 2> xvfb.err &
xvfb_pid=$!
wait_for 300 test -s display.txt || { cat xvfb.err; fail "Xvfb did not start"; }
DISPLAY=":$(head -n1 display.txt)"
export DISPLAY
