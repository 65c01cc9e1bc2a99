# Writes a Console scene file: console_scene_file.py OUT NUMBER=LEVEL...
# Each scene is numbered and named NUMBER and puts slot 1 at LEVEL (the
# other slots at 0). Made from the chunk rules: 'ZOZO' and 'LIST' hold
# chunks; a chunk is a tag, a big-endian u32 length, the data and a pad byte
# after an odd length.
import struct
import sys


def chunk(tag, data):
    return tag + struct.pack(">I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def scene(number, level):
    levels = bytes([0, level]) + bytes(511)  # start code, then slots 1 to 512
    body = (b"SCNE" + chunk(b"NUMB", number + b"\0") + chunk(b"NAME", number + b"\0") + chunk(b"MISC", b"\0") +
            chunk(b"PARM", struct.pack(">fffffI", 0, 0, 0, 0, 0, 0)) + chunk(b"FDRS", levels))
    return chunk(b"ZOZO", body)


scenes = b""
for argument in sys.argv[2:]:
    number, level = argument.split("=")
    scenes += scene(number.encode(), int(level))
with open(sys.argv[1], "wb") as f:
    f.write(chunk(b"ZOZO", b"DMXS" + chunk(b"LIST", b"SCNS" + scenes)))
