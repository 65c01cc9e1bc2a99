#!/bin/sh
# A held click on the port field of Quorvane > OSC Input… steps the port
# and repeats, on a private X server under a window manager (openbox), with
# real pointer input (xdotool). The application starts as a new user whose
# preferences hold port 8000; the dialog is opened from the Flow chart's application menu with the keyboard
# (the menu opened with a click on its title, the first of the bar). The
# dialog's only field has the focus, so its line editor lies over it. The
# button is pressed on the right half of the field (found as the white of
# the dialog's picture, read from the server with XGetImage through ctypes)
# and held, then released; OK stores the port, which the preferences hold
# after SIGTERM: more than one step above 8000, so the hold repeated.
# Usage: osc_input_hold_xvfb_check.sh APP TOOL
app="$1"
tool="$2"
here="$(cd "$(dirname "$0")" && pwd)"
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }
. "$here/xvfb_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0"

openbox --sm-disable > openbox.out 2> openbox.err &
openbox_pid=$!
app_pid=""
trap 'kill -KILL $app_pid $openbox_pid 2>/dev/null; cleanup' EXIT
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 900 wm_running || { cat openbox.err; fail "openbox did not start"; }

cat > field.py <<'PY'
# field.py WINDOW: the bounding box of the white pixels of the window's
# picture (the port field's inside, the dialog's only white), as "left top
# right bottom" in root coordinates; fails while there is none.
# field.py WINDOW L T R B: a digest of the picture of that box.
import ctypes, hashlib, subprocess, sys

info = subprocess.run(["xwininfo", "-id", sys.argv[1]], capture_output=True, text=True, check=True).stdout
values = {}
for line in info.splitlines():
    name, _, value = line.strip().partition(":")
    values[name] = value.strip()
x = int(values["Absolute upper-left X"])
y = int(values["Absolute upper-left Y"])
width = int(values["Width"])
height = int(values["Height"])
if len(sys.argv) == 6:
    x, y, right, bottom = (int(value) for value in sys.argv[2:6])
    width, height = right - x, bottom - y

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]

xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
display = xlib.XOpenDisplay(None)
image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, width, height, 0xFFFFFFFF, 2)
if not image:
    sys.exit("no picture of the window")
picture = image.contents
if picture.bits_per_pixel != 32:
    sys.exit("a screen of %d bits a pixel" % picture.bits_per_pixel)
data = ctypes.string_at(picture.data, picture.bytes_per_line * height)
if len(sys.argv) == 6:
    print(hashlib.sha1(data).hexdigest())
    sys.exit(0)
order = "little" if picture.byte_order == 0 else "big"
white = [(column, row) for row in range(height) for column in range(width)
         if int.from_bytes(data[row * picture.bytes_per_line + 4 * column:][:4], order) & 0xFFFFFF == 0xFFFFFF]
if len(white) < 100:
    sys.exit("no field drawn")
print(x + min(c for c, _ in white), y + min(r for _, r in white), x + max(c for c, _ in white) + 1,
      y + max(r for _, r in white) + 1)
PY

# window PATTERN: the id of the shown window whose name matches.
window() {
  for id in $(xdotool search --onlyvisible --class '^quorvane$' 2>/dev/null); do
    xdotool getwindowname "$id" 2>/dev/null | grep -Eq "$1" && { echo "$id"; return 0; }
  done
  return 1
}
# framed ID: the window manager has framed the window.
framed() { xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '='; }
# corner ID: the window's content top left on the root window.
corner() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'; }

echo 'prefs/ospt = "8000 "' | "$tool" prefs load || fail "the preferences could not be made"
"$app" > app.out 2> app.err < /dev/null &
app_pid=$!
wait_for 900 window '^Flow Chart' || { cat app.err; fail "the Flow chart does not show"; }
chart="$(window '^Flow Chart')"
wait_for 300 framed "$chart" || fail "the Flow chart is not framed"

# The application menu is the bar's first: a click near the bar's left
# end opens it; Up from no item takes the last one (Quit), Down wraps to
# the first (About) and three more pass Preferences… and Menu Keys… to OSC
# Input…, at a typist's pace.
open_dialog() {
  xdotool windowactivate --sync "$chart" 2>/dev/null
  set -- $(corner "$chart")
  xdotool mousemove $(($1 + 10)) $(($2 + 6)) click 1
  wait_for 100 window '^Quorvane$' || return 1
  xdotool key --delay 150 Up Down Down Down Down Return
  wait_for 100 window '^OSC Input'
}
tries=0
until open_dialog; do
  tries=$((tries + 1))
  [ "$tries" -lt 5 ] || { cat app.err; fail "Quorvane > OSC Input… does not open the dialog"; }
  xdotool key Escape Escape
done
dialog="$(window '^OSC Input')"
wait_for 300 framed "$dialog" || fail "the dialog is not framed"
wait_for 300 python3 field.py "$dialog" || fail "no field in the dialog"
set -- $(python3 field.py "$dialog")
left=$1 top=$2 right=$3 bottom=$4
digest() { python3 field.py "$dialog" "$left" "$top" "$right" "$bottom"; }
echo "the dialog shows its port field"

# Pressed on the right half and held: one step up at once, then the
# repeat. Held until the press shows (the field's picture changes: the step,
# or the caret a press into the line editor places) and then for 2.5 s,
# several key-repeat delays.
initial="$(digest)"
xdotool mousemove $((right - (right - left) / 4)) $(((top + bottom) / 2)) mousedown 1
wait_for 300 sh -c "[ \"\$(python3 field.py $dialog $left $top $right $bottom)\" != '$initial' ]"
taken=$?
sleep 2.5
xdotool mouseup 1
[ "$taken" -eq 0 ] || fail "the press on the field shows nothing"

xdotool key Return
dialog_gone() { ! window '^OSC Input'; }
wait_for 300 dialog_gone || fail "OK does not close the dialog"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || { cat app.err; fail "exit status $status"; }
port="$("$tool" prefs dump | sed -n 's/^prefs\/ospt = "\([0-9]*\) *"$/\1/p')"
[ -n "$port" ] || fail "the preferences hold no OSC port"
[ "$port" -ge 8002 ] || fail "holding the button on the field stepped the port to $port, not two or more steps above 8000"
echo "holding the button on the port field steps it again and again"
