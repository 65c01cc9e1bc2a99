# Writes three_chases.dmc, the sample chase document, from the chunk rules
# alone (not through our writer): python3 make_sample_dmc.py three_chases.dmc
import struct, sys
def chunk(tag, data):
    out = tag + struct.pack('>I', len(data)) + data
    return out + (b'\0' if len(data) % 2 else b'')
def step(frame):
    return chunk(b'ZOZO', b'SCNE' + chunk(b'FDRS', bytes(frame)))
def chase(name, rate, order, fade, fin, fout, steps):
    body = chunk(b'NAME', name.encode() + b'\0')
    body += chunk(b'PARM', struct.pack('>fHHff', rate, order, fade, fin, fout))
    body += chunk(b'LIST', b'STPS' + b''.join(step(s) for s in steps))
    return chunk(b'ZOZO', b'CHSE' + body)
chases = [
    chase('Red sweep', 2.0, 0, 50, 0.0, 0.0,
          [[0] + [255 if i == k else 0 for i in range(25)] for k in (0, 12, 24)]),
    chase('Bounce', 1.5, 2, 0, 1.0, 0.5, [[0, 10, 20, 30], [0] + [200] * 9]),
    chase('Full wash', 10.0, 3, 100, 0.25, 2.0,
          [[0] + [(i * 7 + k * 50) % 256 for i in range(512)] for k in range(3)] + [[0]]),
]
doc = chunk(b'ZOZO', b'DMXC' + chunk(b'LIST', b'CHSS' + b''.join(chases)))
open(sys.argv[1], 'wb').write(doc)
