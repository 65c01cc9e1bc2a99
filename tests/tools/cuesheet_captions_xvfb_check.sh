#!/bin/sh
# The cue list's column captions as a private X server shows them: the
# application opens a sheet of three cues (three_cues.dmq); the picture of
# the cue sheet window is read from the server (XGetImage through ctypes,
# no image tools needed) and the band just above the first cue row's fields,
# where "Key", "Number" and "Name" stand, must hold ink on its background.
# The same after the window is made smaller. SIGTERM ends with status 0.
# Each step prints one line or fails saying why.
# Usage: cuesheet_captions_xvfb_check.sh APP TOOL SHEET.dmq
app="$1"
tool="$2"
sheet="$3"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/xvfb_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0"

cp "$sheet" sheet.dmq || fail "the sheet could not be copied"
{
  # Apart, so that no window lies over the sheet without a window manager.
  echo 'cuesheet/wpos = "420 60 1220 560 "'
  echo 'flowchart/wpos = "10 620 400 900 "'
} | "$tool" prefs load || fail "the preferences could not be made"

cat > captions.py <<'PY'
# Prints how many pixels of ink lie above the first cue row of window ARGV[1], or
# fails (status 1) while no cue row is drawn yet. Three captions leave some
# hundreds of pixels of ink; the fields' borders alone a dozen.
import ctypes, subprocess, sys
from collections import Counter

geometry = dict(line.split("=", 1) for line in subprocess.run(
    ["xdotool", "getwindowgeometry", "--shell", sys.argv[1]], capture_output=True, text=True,
    check=True).stdout.split())
x, y, width, height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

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
# The left third of the window: the cue list and its captions.
width = width // 3
image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, width, height, 0xFFFFFFFF, 2)
if not image:
    sys.exit("no picture of the window")
picture = image.contents
if picture.bits_per_pixel != 32:
    sys.exit("a screen of %d bits a pixel" % picture.bits_per_pixel)
data = ctypes.string_at(picture.data, picture.bytes_per_line * height)
order = "little" if picture.byte_order == 0 else "big"
rows = [[int.from_bytes(data[row * picture.bytes_per_line + 4 * column:][:4], order) & 0xFFFFFF
         for column in range(width)] for row in range(height)]

def white_run(row):
    """The first run of at least 40 white pixels in the row: (start, end)."""
    start = None
    for column, pixel in enumerate(row + [0]):
        if pixel == 0xFFFFFF:
            start = column if start is None else start
        elif start is not None:
            if column - start >= 40:
                return start, column
            start = None
    return None

# The first cue row: the topmost line crossing a field's white inside.
for top, row in enumerate(rows):
    run = white_run(row)
    if run:
        break
else:
    sys.exit("no cue row drawn")
if top < 20:
    sys.exit("the first cue row lies at the window's top")
# The captions stand at the foot of the strip above the rows, left of the
# target columns: a band of a line's height over the fields.
band = [pixel for row in rows[top - 16:top - 4] for pixel in row[:run[1]]]
background = Counter(band).most_common(1)[0][1]
print(len(band) - background)
PY

sheet_window() { xdotool search --onlyvisible --name 'Cue Sheet' 2>/dev/null | head -n1; }
rows_drawn() { python3 captions.py "$(sheet_window)"; }
captions_drawn() {
  ink="$(python3 captions.py "$(sheet_window)")" && [ "$ink" -gt 100 ]
}

trap 'kill -KILL $app_pid 2>/dev/null; cleanup' EXIT
"$app" sheet.dmq > app.out 2> app.err < /dev/null &
app_pid=$!
wait_for 900 sh -c '[ -n "$(xdotool search --onlyvisible --name "Cue Sheet" 2>/dev/null)" ]' ||
  { cat app.err; fail "the cue sheet does not show"; }
# Drawn once the rows are: the captions come with the same paint.
wait_for 300 rows_drawn || fail "no cue row drawn"
wait_for 20 captions_drawn ||
  fail "no captions above the cue rows (ink $(python3 captions.py "$(sheet_window)" 2>&1))"
echo "the cue list's captions are drawn above its rows"
xdotool windowsize "$(sheet_window)" 640 420
wait_for 100 sh -c "xdotool getwindowgeometry \"$(sheet_window)\" | grep -q 'Geometry: 640x420'" ||
  fail "the window was not made smaller"
wait_for 300 rows_drawn || fail "no cue row drawn after a resize"
wait_for 20 captions_drawn ||
  fail "no captions after a resize (ink $(python3 captions.py "$(sheet_window)" 2>&1))"
echo "and after the window is made smaller"
kill -TERM "$app_pid"
wait "$app_pid"
echo "status $?"
app_pid=""
