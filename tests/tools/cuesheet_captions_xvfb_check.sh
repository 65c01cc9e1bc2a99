#!/bin/sh
# The cue list's column captions and the target cells' texts as a private X
# server shows them, under a window manager (openbox): the application opens
# a sheet of three cues (three_cues.dmq), each with an operation on the
# Console; the picture of the cue sheet window is read from the server
# (XGetImage through ctypes, no image tools needed).
# - The band just above the first cue row's fields, where "Key", "Number"
#   and "Name" stand, must hold ink on its background.
# - The operation texts in the cue rows ("1", "2", "3") must stand clear of
#   the divider along the cue list's right edge: background columns lie
#   between the divider and their first ink, so no stroke runs under it.
# Both again after the window is made smaller. SIGTERM ends with status 0.
# Each step prints one line or fails saying why.
# Usage: cuesheet_captions_xvfb_check.sh APP TOOL SHEET.dmq
app="$1"
tool="$2"
sheet="$3"
here="$(cd "$(dirname "$0")" && pwd)"
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }
. "$here/xvfb_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0"

cp "$sheet" sheet.dmq || fail "the sheet could not be copied"
{
  # Apart, so that no window lies over the sheet.
  echo 'cuesheet/wpos = "420 60 1220 560 "'
  echo 'flowchart/wpos = "10 620 400 900 "'
} | "$tool" prefs load || fail "the preferences could not be made"

cat > pixels.py <<'PY'
# pixels.py captions WINDOW: prints how many pixels of ink lie above the
# first cue row of the window, or fails (status 1) while no cue row is drawn
# yet. Three captions leave some hundreds of pixels of ink; the fields'
# borders alone a dozen.
# pixels.py cells WINDOW: prints how many columns of background lie between
# the divider along the cue list's right edge and the first dark ink right
# of it in the cue rows (the operation texts of the first target column), or
# fails while no such text is drawn yet.
import ctypes, subprocess, sys
from collections import Counter

mode, window = sys.argv[1], sys.argv[2]
geometry = dict(line.split("=", 1) for line in subprocess.run(
    ["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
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
image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, width, height, 0xFFFFFFFF, 2)
if not image:
    sys.exit("no picture of the window")
picture = image.contents
if picture.bits_per_pixel != 32:
    sys.exit("a screen of %d bits a pixel" % picture.bits_per_pixel)
data = ctypes.string_at(picture.data, picture.bytes_per_line * height)
order = "little" if picture.byte_order == 0 else "big"
def pixel(at):
    return int.from_bytes(data[at:at + 4], order) & 0xFFFFFF
rows = [[pixel(row * picture.bytes_per_line + 4 * column) for column in range(width)] for row in range(height)]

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

# The first cue row: the topmost line crossing a field's white inside, in
# the left third of the window (the cue list).
third = width // 3
for top, row in enumerate(rows):
    run = white_run(row[:third])
    if run:
        break
else:
    sys.exit("no cue row drawn")
if top < 20:
    sys.exit("the first cue row lies at the window's top")

if mode == "captions":
    # The captions stand at the foot of the strip above the rows, left of the
    # target columns: a band of a line's height over the fields.
    band = [pixel for row in rows[top - 16:top - 4] for pixel in row[:run[1]]]
    background = Counter(band).most_common(1)[0][1]
    print(len(band) - background)
    sys.exit(0)

# The cue rows: down to the last line crossing a field of the cue list.
bottom = top
while any(white_run(row[:third]) for row in rows[bottom + 1:bottom + 12]):
    bottom += 1
band = rows[top - 4:bottom + 4]
background = Counter(pixel for row in band for pixel in row[run[1]:]).most_common(1)[0][0]
# The divider: right of the fields, the first columns drawn alike from the
# first cue row to the last in a colour other than the background.
def divider_column(column):
    colours = {row[column] for row in band}
    return len(colours) == 1 and background not in colours
left = next((c for c in range(run[1], width) if divider_column(c)), None)
if left is None:
    sys.exit("no divider right of the cue list")
right = left
while right + 1 < width and divider_column(right + 1):
    right += 1
# The first column of dark ink right of the divider, within a target
# column's width.
def dark(pixel):
    return max(pixel >> 16, (pixel >> 8) & 0xFF, pixel & 0xFF) < 0x70
inked = [c for c in range(right + 1, min(width, right + 80)) if any(dark(row[c]) for row in band)]
if not inked:
    sys.exit("no operation text right of the divider (columns %d to %d)" % (left, right))
print(inked[0] - right - 1)
PY

sheet_window() { xdotool search --onlyvisible --name 'Cue Sheet' 2>/dev/null | head -n1; }
rows_drawn() { python3 pixels.py captions "$(sheet_window)"; }
captions_drawn() {
  ink="$(python3 pixels.py captions "$(sheet_window)")" && [ "$ink" -gt 100 ]
}
texts_drawn() { python3 pixels.py cells "$(sheet_window)"; }
# texts_clear WHEN: the operation texts' first ink lies at least three
# background columns right of the divider.
texts_clear() {
  wait_for 100 texts_drawn || fail "no operation texts $1 ($(python3 pixels.py cells "$(sheet_window)" 2>&1))"
  gap="$(python3 pixels.py cells "$(sheet_window)")"
  [ "$gap" -ge 3 ] ||
    fail "the operation texts $1 start $gap columns right of the divider: their first strokes run under it"
}

openbox --sm-disable > openbox.out 2> openbox.err &
openbox_pid=$!
trap 'kill -KILL $openbox_pid 2>/dev/null; cleanup' EXIT
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 900 wm_running || { cat openbox.err; fail "openbox did not start"; }

trap 'kill -KILL $app_pid $openbox_pid 2>/dev/null; cleanup' EXIT
"$app" sheet.dmq > app.out 2> app.err < /dev/null &
app_pid=$!
wait_for 900 sh -c '[ -n "$(xdotool search --onlyvisible --name "Cue Sheet" 2>/dev/null)" ]' ||
  { cat app.err; fail "the cue sheet does not show"; }
# Drawn once the rows are: the captions come with the same paint.
wait_for 300 rows_drawn || fail "no cue row drawn"
wait_for 20 captions_drawn ||
  fail "no captions above the cue rows (ink $(python3 pixels.py captions "$(sheet_window)" 2>&1))"
echo "the cue list's captions are drawn above its rows"
texts_clear "in the cue rows"
echo "the target cells' texts stand clear of the divider"
xdotool windowsize "$(sheet_window)" 640 420
wait_for 100 sh -c "xdotool getwindowgeometry \"$(sheet_window)\" | grep -q 'Geometry: 640x420'" ||
  fail "the window was not made smaller"
wait_for 300 rows_drawn || fail "no cue row drawn after a resize"
wait_for 20 captions_drawn ||
  fail "no captions after a resize (ink $(python3 pixels.py captions "$(sheet_window)" 2>&1))"
texts_clear "after a resize"
echo "and after the window is made smaller"
kill -TERM "$app_pid"
wait "$app_pid"
echo "status $?"
app_pid=""
