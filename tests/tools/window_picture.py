"""The picture of a window as a private X server shows it, read with XGetImage
through ctypes (no image tools needed), for the checks on a private X server.
  window_picture.py hash WINDOW [LEFT TOP RIGHT BOTTOM]
prints a digest of the window's client area, or of that rectangle of it;
  window_picture.py png WINDOW OUT.png
writes the client area as a PNG, for a person looking into a failure.
"""
import ctypes, hashlib, struct, sys, zlib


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
xlib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]
xlib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
display = xlib.XOpenDisplay(None)
# Where the window's top left corner lies on the screen, asked of the server
# (xdotool's getwindowgeometry adds the window manager's frame offset again),
# so that the rectangles are in the coordinates xdotool's mousemove --window
# takes.
window = int(sys.argv[2])
root = xlib.XDefaultRootWindow(display)
x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
gx, gy, width, height, border, depth = (ctypes.c_int(), ctypes.c_int(), ctypes.c_uint(), ctypes.c_uint(),
                                        ctypes.c_uint(), ctypes.c_uint())
if not xlib.XGetGeometry(display, window, ctypes.byref(ctypes.c_ulong()), ctypes.byref(gx), ctypes.byref(gy),
                         ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth)):
    sys.exit("no such window")
xlib.XTranslateCoordinates(display, window, root, 0, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
x, y, width, height = x.value, y.value, width.value, height.value
left, top, right, bottom = 0, 0, width, height
if sys.argv[1] == "hash" and len(sys.argv) == 7:
    left, top, right, bottom = (int(v) for v in sys.argv[3:7])
w, h = right - left, bottom - top
image = xlib.XGetImage(display, root, x + left, y + top, w, h, 0xFFFFFFFF, 2)
if not image:
    sys.exit("no picture of the window")
picture = image.contents
if picture.bits_per_pixel != 32:
    sys.exit("a screen of %d bits a pixel" % picture.bits_per_pixel)
data = ctypes.string_at(picture.data, picture.bytes_per_line * h)
rows = [data[row * picture.bytes_per_line:row * picture.bytes_per_line + 4 * w] for row in range(h)]
if sys.argv[1] == "hash":
    print(hashlib.sha1(b"".join(rows)).hexdigest())
else:
    raw = b"".join(b"\0" + bytes(v for px in range(w) for v in (row[4 * px + 2], row[4 * px + 1], row[4 * px]))
                   for row in rows)
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    with open(sys.argv[3], "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
