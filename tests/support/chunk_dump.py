#!/usr/bin/python3
"""Prints the tag tree of a chunk document, written from the chunk rules alone.

A chunk is a four-character tag, a big-endian u32 data length, the data and a
zero pad byte after odd lengths. In our documents 'ZOZO' (a record: a u32
type, then chunks) and 'LIST' (a u32 kind, then chunks) hold chunks; every
other chunk holds plain data. The small record forms of equipment data
('ZOZO' of type 'EENV', 'ELFO', 'PSTN' or 'EINT') hold their fields right
after the type, not chunks. One line per chunk: two spaces per level, the
tag, the data length and, for the two holders, their code in brackets.
"""
import struct
import sys

HOLDERS = (b"ZOZO", b"LIST")
FIELD_FORMS = (b"EENV", b"ELFO", b"PSTN", b"EINT")


def dump(data, begin, end, depth, out):
    at = begin
    while end - at >= 8:
        tag = data[at:at + 4]
        (length,) = struct.unpack(">I", data[at + 4:at + 8])
        start = at + 8
        stop = min(start + length, end)
        line = "  " * depth + tag.decode("latin-1") + " " + str(length)
        if tag in HOLDERS and stop - start >= 4:
            code = data[start:start + 4]
            line += " [" + code.decode("latin-1") + "]"
            out.append(line)
            if not (tag == b"ZOZO" and code in FIELD_FORMS):
                dump(data, start + 4, stop, depth + 1, out)
        else:
            out.append(line)
        at = start + length + (length & 1)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    out = []
    dump(data, 0, len(data), 0, out)
    print("\n".join(out))


if __name__ == "__main__":
    main()
