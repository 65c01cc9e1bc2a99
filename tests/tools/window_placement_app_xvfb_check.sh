#!/bin/sh
# New module windows on a full desktop keep every title bar in sight, on a
# private X server of 1600 x 1000 under a window manager (openbox). The
# application starts as a new user (the Flow chart and a Monitor); File > Add
# Module adds a Console, a Chaser, a Patch Bay, a Recorder, an Attenuator, a
# Lookout, Colors and MIDI, each chosen with the keyboard from the menu bar
# of the window in front (the menu opened with a click on the bar's first
# title), so that no window comes forward but the added ones.
# More windows than the screen holds side by side: after each one, and
# after a restart, every window's frame lies wholly on the screen and no
# window stands over another's title bar (the frame's strip above the
# content, as the window manager reports the frame), read from the server's
# stacking order.
# Usage: window_placement_app_xvfb_check.sh APP
app="$1"
here="$(cd "$(dirname "$0")" && pwd)"
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }
xvfb_screen=1600x1000x24
. "$here/xvfb_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0"

openbox --sm-disable > openbox.out 2> openbox.err &
openbox_pid=$!
app_pid=""
trap 'kill -KILL $app_pid $openbox_pid 2>/dev/null; cleanup' EXIT
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 900 wm_running || { cat openbox.err; fail "openbox did not start"; }

cat > bars.py <<'PY'
# bars.py FILE: fails, saying why, unless each window named by a line of
# FILE (a pattern of its start) shows framed
# and wholly on the 1600 x 1000 screen, and no window stands over another's
# title bar in the stacking order; prints the frames otherwise.
import re, subprocess, sys

def run(*command):
    return subprocess.run(command, capture_output=True, text=True).stdout

stacking = re.findall(r"0x[0-9a-f]+", run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").partition("#")[2])
windows = []  # bottom to top: (name, frame, title bar)
for window in stacking:
    name = re.search(r'"(.*)"', run("xprop", "-id", window, "_NET_WM_NAME") or "") or re.search(
        r'"(.*)"', run("xprop", "-id", window, "WM_NAME"))
    if not name:
        continue
    info = run("xwininfo", "-id", window)
    if "IsViewable" not in info:
        continue
    value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
    x, y, w, h = value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")
    extents = re.findall(r"\d+", run("xprop", "-id", window, "_NET_FRAME_EXTENTS").partition("=")[2])
    if len(extents) != 4:
        sys.exit("%s is not framed" % name.group(1))
    left, right, top, bottom = (int(e) for e in extents)
    frame = (x - left, y - top, x + w + right, y + h + bottom)
    windows.append((name.group(1), frame, (frame[0], frame[1], frame[2], y)))

names = [name for name, _, _ in windows]
for wanted in open(sys.argv[1]).read().splitlines():
    if not any(name.startswith(wanted) for name in names):
        sys.exit("%s does not show (%s)" % (wanted, ", ".join(names)))
overlaps = lambda a, b: a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
for index, (name, frame, bar) in enumerate(windows):
    if frame[0] < 0 or frame[1] < 0 or frame[2] > 1600 or frame[3] > 1000:
        sys.exit("%s's frame %s leaves the screen" % (name, frame))
    for above, above_frame, _ in windows[index + 1:]:
        if overlaps(bar, above_frame):
            sys.exit("%s's title bar %s lies under %s %s" % (name, bar, above, above_frame))
for name, frame, _ in windows:
    print(name, *frame)
PY

# window PATTERN: the id of the shown window whose name matches.
window() {
  for id in $(xdotool search --onlyvisible --class '^quorvane$' 2>/dev/null); do
    xdotool getwindowname "$id" 2>/dev/null | grep -Eq "$1" && { echo "$id"; return 0; }
  done
  return 1
}
corner() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'; }
start() {
  "$app" > "app$1.out" 2> "app$1.err" < /dev/null &
  app_pid=$!
}
# bars_shown: bars.py holds for the windows of shown.txt twice a short
# while apart (the window manager and the application are done moving and
# raising).
bars_shown() {
  python3 bars.py shown.txt > bars.txt 2>&1 || return 1
  sleep 0.3
  python3 bars.py shown.txt > bars2.txt 2>&1 && cmp -s bars.txt bars2.txt
}
check_bars() {
  wait_for 150 bars_shown || { cat bars.txt; python3 bars.py shown.txt; fail "$1"; }
}

# add INDEX NAME: File > Add Module > the INDEX-th kind (Monitor is 0).
# From the application menu, Right opens File; Up from no item or from the
# first takes the last, Down wraps to the first (Add Module), whose Right
# opens the kinds; there Up and Down come to the first again. The keys go
# at a typist's pace. An open menu is a window named after the application.
menus_closed() { ! window '^Quorvane$'; }
add() {
  wait_for 100 menus_closed || return 1
  set -- "$1" "$2" $(corner "$(xdotool getactivewindow)")
  xdotool mousemove $(($3 + 10)) $(($4 + 6)) click 1
  wait_for 100 window '^Quorvane$' || return 1
  xdotool key --delay 150 Right Up Down Right Up Down
  index="$1"
  while [ "$index" -gt 0 ]; do
    xdotool key --delay 150 Down
    index=$((index - 1))
  done
  xdotool key Return
  wait_for 300 window "^$2 #1"
}

start 1
printf 'Flow Chart\nMonitor #1\n' > shown.txt
check_bars "the Flow chart and the Monitor do not show with their title bars in sight"
for kind in 1:Console 2:Chaser 3:Patch_bay 4:Recorder 5:Attenuator 7:Lookout 8:Colors 19:MIDI; do
  name="$(echo "${kind#*:}" | tr '_' ' ')"
  tries=0
  until add "${kind%%:*}" "$name"; do
    tries=$((tries + 1))
    [ "$tries" -lt 3 ] || { cat app1.err; fail "File > Add Module > $name adds no $name"; }
    xdotool key Escape Escape Escape
  done
  echo "$name #1" >> shown.txt
  check_bars "with $name added a title bar is out of sight"
done
echo "each added window keeps every title bar in sight"

kill -TERM "$app_pid"
wait "$app_pid"
status=$?
[ "$status" -eq 0 ] || { cat app1.err; fail "exit status $status"; }
start 2
check_bars "after a restart a title bar is out of sight"
echo "and after a restart"
kill -TERM "$app_pid"
wait "$app_pid"
echo "status $?"
app_pid=""
