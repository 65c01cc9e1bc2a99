#!/bin/sh
# Window placement under a window manager (openbox) on a private X server:
# the Qt desktop's placement checks (ui/windows/window_placer_offscreen_test.cpp)
# run on the X server, where the window manager frames each window as it
# shows, and each check waits for the frames it measures.
# Usage: window_placement_xvfb_check.sh TEST-PROGRAM
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }
. "$here/xvfb_session.sh"

openbox --sm-disable > openbox.out 2> openbox.err &
openbox_pid=$!
trap 'kill -KILL $openbox_pid 2>/dev/null; cleanup' EXIT
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 900 wm_running || { cat openbox.err; fail "openbox did not start"; }

QUORVANE_TEST_SOURCE=ui/windows/window_placer_offscreen_test.cpp QUORVANE_TEST_FRAMED_WINDOWS=1 \
  "$program" --gtest_brief=1 > placement.out 2>&1
status=$?
[ "$status" -eq 0 ] || { cat placement.out; fail "the placement checks failed under the window manager"; }
echo "a new window keeps its whole frame clear of the window beside it"
