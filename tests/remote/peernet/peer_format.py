#!/usr/bin/python3
"""The peer network's wire format written again from its description, apart
from the program's code: keys, the packet keystream, the run-length code of a
frame, packet assembly, and the scrambled password of a 'NETC' chunk. The
tests print their golden tables with it, the peer client speaks it, and the
'NETC' reader reads a document's password back with it.

  peer_format.py key PASSWORD        the key of a password, as 0x%08x
  peer_format.py rle HEX             the run-length code of a frame
  peer_format.py netc HEX            the password of a 'NETC' chunk body
  peer_format.py scramble KEY HEX    bytes scrambled from state KEY (hex)
"""
import sys
import zlib

SEED = int.from_bytes(b"RMQT", "little")  # 0x54514D52


def _table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


TABLE = _table()


def step(state, plain):
    return (state >> 8) ^ TABLE[(plain ^ state) & 0xFF]


def key(password):
    """~(CRC register run from the seed over the password)."""
    # zlib inverts on the way in and out, so starting it at ~seed gives ~register.
    return zlib.crc32(password, SEED ^ 0xFFFFFFFF)


def _stream(state):
    inverted = ~state & 0xFFFFFFFF
    return ((inverted >> 8) ^ inverted) & 0xFF


def scramble(state, data):
    out = bytearray()
    for p in data:
        out.append(p ^ _stream(state))
        state = step(state, p)
    return bytes(out)


def unscramble(state, data):
    out = bytearray()
    for c in data:
        p = c ^ _stream(state)
        out.append(p)
        state = step(state, p)
    return bytes(out)


def rle_decode(code, capacity=513):
    """The frame a code stands for; None when a literal runs past the code."""
    out = bytearray()
    previous = 0
    i = 0
    while i < len(code) and len(out) < capacity:
        c = code[i]
        i += 1
        if c == 0:
            out += b"\0\0"
            previous = 0
        elif c < 0x80:
            if i + c > len(code):
                return None
            out += code[i:i + c]
            previous = code[i + c - 1]
            i += c
        else:
            out += bytes([previous]) * ((c & 0x7F) + 1)
    return bytes(out[:capacity])


def rle_encode(frame):
    """Segments: literal part, then a zero pair, then repeats of the last byte.

    A segment closes before a third zero (the two zeros before it become the
    pair, the rest repeats), before a non-zero byte after two or more zeros,
    and before the byte that ends a run of three or more equal non-zero bytes
    (the run's first byte is literal, the rest repeats)."""
    out = bytearray()

    def literal(data):
        for k in range(0, len(data), 127):
            part = data[k:k + 127]
            out.append(len(part))
            out.extend(part)

    def repeats(n):
        while n > 0:
            r = min(n, 128)
            out.append(0x80 | (r - 1))
            n -= r

    i = 0
    n = len(frame)
    while i < n:
        start = i
        # Find where the literal part ends and what follows it.
        j = i
        while j < n:
            b = frame[j]
            if b == 0:
                z = j
                while z < n and frame[z] == 0:
                    z += 1
                zeros = z - j
                if zeros >= 2:
                    literal(frame[start:j])
                    out.append(0)
                    repeats(zeros - 2)
                    i = z
                    break
                j += 1
                continue
            r = j
            while r < n and frame[r] == b:
                r += 1
            run = r - j
            if run >= 3 or (run == 2 and r == n):
                literal(frame[start:j + 1])
                repeats(run - 1)
                i = r
                break
            j = r
        else:
            literal(frame[start:n])
            i = n
    return bytes(out)


def packet(kind, nonce, session, payload, state):
    """A whole packet: the type, then nonce, session and payload scrambled
    from `state` (type 12: only nonce and session)."""
    head = scramble(state, bytes([nonce, session]) + (b"" if kind == 12 else payload))
    return bytes([kind]) + head + (payload if kind == 12 else b"")


def request(nonce, session, own_key, password, padding, remote_key):
    body = own_key.to_bytes(4, "big") + password + b"\0" + bytes(padding)
    return packet(4, nonce, session, body, remote_key)


def netc_password(body):
    """The password of a 'NETC' body: u16 port, address, NUL, u16 length, bytes."""
    nul = body.index(0, 2)
    length = int.from_bytes(body[nul + 1:nul + 3], "big")
    stored = body[nul + 3:nul + 3 + length]
    out = bytearray()
    state = SEED
    for c in stored:
        p = c ^ (~state & 0xFF)
        out.append(p)
        state = step(state, p)
    return bytes(out)


def main(argv):
    if len(argv) == 3 and argv[1] == "key":
        print("0x%08x" % key(argv[2].encode()))
    elif len(argv) == 3 and argv[1] == "rle":
        print(rle_encode(bytes.fromhex(argv[2])).hex(" "))
    elif len(argv) == 3 and argv[1] == "netc":
        sys.stdout.buffer.write(netc_password(bytes.fromhex(argv[2])) + b"\n")
    elif len(argv) == 4 and argv[1] == "scramble":
        print(scramble(int(argv[2], 16), bytes.fromhex(argv[3])).hex(" "))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
