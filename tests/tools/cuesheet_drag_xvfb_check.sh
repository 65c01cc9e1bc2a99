#!/bin/sh
# Dragging a Console scene onto a cue, on a private X server under a window
# manager (openbox), with real pointer input (xdotool): a Console holding
# scenes "1", "2" and "3" beside a cue sheet restored with one cue. A click
# brings the Console forward; the scene row is dragged onto the cue's name;
# a second drag crosses the cue list and leaves it while another window
# comes forward, and ends over the desktop; then all three scenes are
# selected and the middle row drags them onto the cue. The application stays
# alive (no sanitizer report), SIGTERM ends it with status 0, and the saved
# cue ends with the three scenes' operations in their order.
# Each step is a function, run in the order of the list at the end, that
# prints one line or fails saying why.
# Usage: cuesheet_drag_xvfb_check.sh APP TOOL SHOW.dmq
app="$1"
tool="$2"
show="$3"
here="$(cd "$(dirname "$0")" && pwd)"
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }
. "$here/xvfb_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0"

# The sheet: show.dmq with its last cue only (no operations), without its
# sequences (so that the cue list shows that cue), and no set-up.
python3 - "$show" one.dmq <<'EOF' || fail "the sheet could not be made"
import struct, sys

def chunks(data):
    at = 0
    while len(data) - at >= 8:
        (length,) = struct.unpack(">I", data[at + 4:at + 8])
        yield data[at:at + 8 + length + (length & 1)]
        at += 8 + length + (length & 1)

def chunk(tag, data):
    return tag + struct.pack(">I", len(data)) + data + (b"\0" if len(data) & 1 else b"")

with open(sys.argv[1], "rb") as f:
    sheet = f.read()
body = b""
for part in chunks(sheet[12:]):
    if part[:4] == b"ZOZO" and part[8:12] == b"CSQS":
        continue
    if part[:4] == b"LIST" and part[8:12] == b"CUES":
        part = chunk(b"LIST", b"CUES" + list(chunks(part[12:]))[-1])
    body += part
with open(sys.argv[2], "wb") as f:
    f.write(chunk(b"ZOZO", sheet[8:12] + body))
EOF
python3 "$here/console_scene_file.py" scenes.dms 1=255 2=100 3=50 || fail "the scene file could not be made"
scenes="$("$tool" path to-location "$work/scenes.dms")" || fail "no location for the scene file"
sheet_file="$("$tool" path to-location "$work/one.dmq")" || fail "no location for the sheet"
{
  echo 'flows/flow0/modules/module0/kind = "Console"'
  echo "flows/flow0/modules/module0/param/scenefile = \"$scenes\""
  echo 'flows/flow0/modules/module0/param/scenemode = "0 "'
  echo 'flows/flow0/modules/module0/param/wpos = "20 60 520 700 "'
  echo 'flows/flow0/modules/module1/kind = "ArtNet"'
  echo 'flows/flow0/modules/module1/param/wpos = "300 300 700 600 "'
  echo "cuesheet/cuesheetfile = \"$sheet_file\""
  echo 'cuesheet/wpos = "620 60 1220 660 "'
  # The Flow chart clear of the title bars the check clicks: placed by the
  # window manager it may cover the Console's.
  echo 'flowchart/wpos = "700 720 1200 980 "'
} | "$tool" prefs load || fail "the preferences could not be made"

openbox --sm-disable > openbox.out 2> openbox.err &
openbox_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 900 wm_running || { cat openbox.err; fail "openbox did not start"; }

"$app" > app.out 2> app.err < /dev/null &
app_pid=$!
trap 'kill -KILL $app_pid $openbox_pid 2>/dev/null; cleanup' EXIT

window() { xdotool search --name "$1" 2>/dev/null | head -n1; }
all_shown() {
  # The sheet's title names its file once the sheet is read.
  [ -n "$(window 'one.dmq -Cue Sheet')" ] && [ -n "$(window 'Console #1-scenes')" ] && [ -n "$(window 'Art-Net #1')" ] &&
    [ -n "$(window '^Flow Chart')" ]
}
alive() { kill -0 "$app_pid" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null)" != Z ]; }
ended() { ! alive; }
# no_report: the application runs and its stderr holds no sanitizer report.
no_report() {
  alive || { cat app.err; fail "the application ended during $1"; }
  ! grep -Eq 'AddressSanitizer|runtime error' app.err || { cat app.err; fail "a sanitizer report during $1"; }
}
# at NAME X Y: sets x and y to the screen point X, Y inside the window NAME
# (its client area, below the window manager's frame).
at() {
  xdotool mousemove --sync --window "$(window "$1")" "$2" "$3"
  eval "$(xdotool getmouselocation --shell)"
  x="$X"
  y="$Y"
}
# Where the Console's first scene row ("1") and the cue's name field lie in
# their windows, as the layouts place them with the test fonts.
scene_row() { at 'Console #1-scenes' 205 $((466 + ${1:-0} * row_pitch)); }
row_pitch=24  # the rows with the test fonts
cue_name() { at 'Cue Sheet' 104 64; }
# drag_path FROM_X FROM_Y TO_X TO_Y: the pointer pressed at the first point
# walks to the second in steps, a drag as a hand makes it.
drag_path() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.2
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
    sleep 0.1
  done
}

step_windows_show() {
  wait_for 900 all_shown || { cat app.err; fail "the cue sheet and the modules do not show"; }
  sleep 1
  echo "the Console and the cue sheet show"
}

step_click_brings_the_console_forward() {
  # A click on the Console's title bar, above its client area (again when
  # the window manager was still placing windows).
  # On a loaded machine the window manager and the application may take
  # seconds to answer a click, so each try waits up to 10 s.
  active() { xdotool getactivewindow getwindowname | grep -q 'Console #1-scenes'; }
  for try in 1 2 3 4 5 6 7 8; do
    at 'Console #1-scenes' 100 0
    xdotool mousemove "$x" $((y - 8)) click 1
    wait_for 100 active && break
  done
  active || fail "a click did not bring the Console forward ($(xdotool getactivewindow getwindowname))"
  echo "a click brings the Console forward"
}

step_drag_scene_onto_the_cue() {
  cue_name
  to_x="$x"
  to_y="$y"
  scene_row
  drag_path "$x" "$y" "$to_x" "$to_y"
  xdotool mouseup 1
  sleep 1
  no_report "the drag onto the cue"
  echo "the application survives a scene dragged onto the cue"
}

step_drag_leaves_while_another_window_comes_forward() {
  at 'Console #1-scenes' 100 0
  xdotool mousemove "$x" $((y - 8)) click 1
  sleep 0.5
  cue_name
  to_x="$x"
  to_y="$y"
  scene_row
  drag_path "$x" "$y" "$to_x" "$to_y"
  # Another window comes forward while the pointer is over the cue list,
  # then the pointer leaves the list and lets go over the desktop.
  xdotool windowraise "$(window 'Art-Net #1')"
  sleep 0.3
  for i in 1 2 3 4 5; do
    xdotool mousemove $((to_x + 40 * i)) $((to_y + 60 * i))
    sleep 0.1
  done
  xdotool mousemove 1270 1010
  sleep 0.2
  xdotool mouseup 1
  sleep 1
  no_report "the drag that left the cue list"
  echo "the application survives a drag that leaves the cue list while another window comes forward"
}

step_dragged_selection_lands_in_order() {
  # (Apart from an earlier click on the title bar: two would be a double click.)
  sleep 1
  at 'Console #1-scenes' 100 0
  xdotool mousemove "$x" $((y - 8)) click 1
  sleep 0.5
  # Rows 1 to 3 selected: a click on the first, Shift and a click on the last.
  scene_row 0
  xdotool click 1
  sleep 0.5
  scene_row 2
  xdotool keydown shift click 1 keyup shift
  sleep 0.5
  cue_name
  to_x="$x"
  to_y="$y"
  # The press on the middle row, already selected; a hand's pace, and a rest
  # before letting go, so that the window system delivers the drop.
  scene_row 1
  xdotool mousemove "$x" "$y" mousedown 1
  sleep 0.2
  for i in $(seq 1 16); do
    xdotool mousemove $((x + (to_x - x) * i / 16)) $((y + (to_y - y) * i / 16))
    sleep 0.06
  done
  sleep 0.5
  xdotool mouseup 1
  sleep 1
  no_report "the drag of three selected scenes"
  echo "the application survives three selected scenes dragged by their middle row"
}

step_saved_cue_ends_with_the_dragged_scenes() {
  # The cue's operations, after its name in the dump.
  operations="$("$tool" cuesheet dump one.dmq | tail -n1 | sed 's/^[^"]*"[^"]*" *//')"
  case "$operations" in
    *"Console #1 1, Console #1 2, Console #1 3") ;;
    *) fail "the cue holds \"$operations\", not the three dragged scenes at its end" ;;
  esac
  echo "the cue ends with the dragged scenes in order: Console #1 1, Console #1 2, Console #1 3"
}

step_stops_on_sigterm() {
  no_report "the checks"
  # A drop that changed the sheet is saved first: SIGTERM asks about unsaved work.
  xdotool windowactivate --sync "$(window 'Cue Sheet')" 2>/dev/null
  before="$(stat -c '%y %s' one.dmq)"
  xdotool key --clearmodifiers ctrl+s
  # The save replaces the file; a sheet nothing changed is not written, and
  # the last step says what the cue holds.
  saved() { [ "$(stat -c '%y %s' one.dmq)" != "$before" ]; }
  wait_for 100 saved
  kill -TERM "$app_pid"
  wait_for 300 ended || fail "SIGTERM did not end the application"
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || { cat app.err; fail "exit status $status"; }
  echo "status 0"
}

for step in step_windows_show step_click_brings_the_console_forward step_drag_scene_onto_the_cue \
            step_drag_leaves_while_another_window_comes_forward step_dragged_selection_lands_in_order \
            step_stops_on_sigterm step_saved_cue_ends_with_the_dragged_scenes; do
  "$step"
done
