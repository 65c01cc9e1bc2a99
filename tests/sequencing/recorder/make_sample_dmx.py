# Writes chase_10s.dmx, the sample recording, from the format rules alone
# (not through our encoder): python3 make_sample_dmx.py chase_10s.dmx
# 10 s at 25 frames a second of a 512-slot universe: a light chasing over
# slots 1-24, a ramp on slot 25, a still wash on slots 100-111. Loop on from
# 2 s to 8 s, no sync offset.
import struct, sys

# (next state, actions) per class zero / new / repeated; P pair, C count, E end.
SCAN = [
    [(1, ''), (4, ''), (4, '')],
    [(2, 'P'), (4, ''), (1, '')],
    [(3, 'CE'), (4, 'E'), (2, '')],
    [(3, 'C'), (4, 'E'), (3, '')],
    [(1, ''), (4, ''), (5, 'C')],
    [(1, ''), (4, ''), (6, 'C')],
    [(1, 'E'), (4, 'E'), (6, 'C')],
]

def segment(data, pair, run):
    out = []
    literal = data[:len(data) - (2 if pair else 0) - run]
    for i in range(0, len(literal), 127):
        piece = literal[i:i + 127]
        out += [len(piece)] + list(piece)
    if pair:
        out.append(0)
    while run > 0:
        k = min(run, 128)
        out.append(0x80 | (k - 1))
        run -= k
    return out

def code(data):
    out, state, run, pair, emit = [], 0, 0, False, 0
    for i, b in enumerate(data):
        cls = 0 if b == 0 else (2 if i > 0 and b == data[i - 1] else 1)
        state, actions = SCAN[state][cls]
        if 'E' in actions:
            out += segment(data[emit:i], pair, run)
            emit, pair, run = i, False, 0
        if 'P' in actions:
            pair = True
        run = run + 1 if 'C' in actions else 0
    return out + segment(data[emit:], pair, run)

def record(kind, frame, ms):
    head = [0, 0, 1, kind << 5 | len(frame) >> 8, len(frame) & 0xFF]
    head += [(ms >> s) & 0x7F | 0x80 for s in (21, 14, 7, 0)]
    return bytes(head + code(frame))

def frame_at(i):
    f = [0] * 513
    f[1 + (i // 10) % 24] = 255
    f[25] = (i * 5) % 256
    for s in range(100, 112):
        f[s] = 128
    return f

out = bytearray(b'DMXF')
out += bytes(code([0, 1, 0, 9]) + code(list(struct.pack('>BII', 1, 2000, 8000))))
out += bytes(code([0, 2, 0, 4]) + code(list(struct.pack('>I', 0))))
previous = [0] * 513
for i in range(250):
    f = frame_at(i)
    if i % 60 == 0:
        out += record(0, f, i * 40)
    else:
        out += record(1, [(o - n) % 256 for o, n in zip(previous, f)], i * 40)
    previous = f
out += bytes([0, 0, 1])
open(sys.argv[1], 'wb').write(out)
