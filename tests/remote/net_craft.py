#!/usr/bin/python3
"""Crafts Art-Net and E1.31 datagrams from the standards' layouts, apart from
the program's own packet code: seeds for the fuzz targets, and packets that
the interop checks send at `quorvane-tool net listen`.

  net_craft.py seeds DIR_ARTNET DIR_SACN   write the seed files
  net_craft.py send KIND ADDR PORT [N]     send a crafted datagram N times
                                           (default 1), 100 ms apart
                                           (KIND: artnet:NAME or sacn:NAME)
"""
import socket
import struct
import sys
import time

CID = bytes(range(0x40, 0x50))


def e131(universe=1, slots=b"\x0a\x14\x1e", start_code=0, options=0,
         priority=100, sequence=0, ident=b"ASC-E1.17\0\0\0", count=None,
         name=b"crafted"):
    """An E1.31 data packet (ANSI E1.31-2016, section 4.1)."""
    values = bytes([start_code]) + slots
    n = len(values) if count is None else count
    dmp = struct.pack(">HBBHHH", 0x7000 | (len(values) + 10), 0x02, 0xA1, 0, 1, n) + values
    framing = (struct.pack(">HI", 0x7000 | (len(dmp) + 77), 2) + name.ljust(64, b"\0")
               + struct.pack(">BHBBH", priority, 0, sequence, options, universe) + dmp)
    root = struct.pack(">HI", 0x7000 | (len(framing) + 22), 4) + CID + framing
    return struct.pack(">HH", 0x0010, 0) + ident + root


def artdmx(universe=1, slots=b"\x0a\x14\x1e", length=None, ident=b"Art-Net\0",
           opcode=0x5000, pad_to=None):
    """An ArtDmx packet (Art-Net 4, OpOutput / OpDmx)."""
    length = len(slots) if length is None else length
    packet = ident + struct.pack("<H", opcode) + bytes([0, 14, 0, 0]) + \
        struct.pack("<H", universe) + struct.pack(">H", length) + slots
    if pad_to:
        packet = packet.ljust(pad_to, b"\0")
    return packet


SACN = {
    "full_universe": e131(slots=bytes(i & 0xFF for i in range(1, 513))),
    "start_code_only": e131(slots=b""),
    "short_three_slots": e131(),
    "preview": e131(options=0x80),
    "stream_terminated": e131(options=0x40),
    "wrong_identifier": e131(ident=b"ASX-E1.17\0\0\0"),
    "other_identifier_text": e131(ident=b"ASC-E1.31\0\0\0"),
    "start_code_dd": e131(start_code=0xDD),
    "count_514": e131(slots=bytes(513)),
    "count_lies_long": e131(count=400),
    "count_zero": e131(count=0),
    "universe_63999": e131(universe=63999),
    "priority_200": e131(priority=200, sequence=255),
    "universe_2_priority_120": e131(universe=2, priority=120),
}

ARTNET = {
    "full_universe": artdmx(slots=bytes(i & 0xFF for i in range(512))),
    "odd_length": artdmx(),
    "even_length_short": artdmx(slots=b"\x0a\x14\x1e\x00"),
    "padded_530": artdmx(slots=b"\xff\x00", pad_to=530),
    "length_one": artdmx(slots=b"\x01", length=1),
    "length_513": artdmx(slots=bytes(513)),
    "length_lies": artdmx(slots=bytes(4), length=512),
    "eighth_id_byte": artdmx(ident=b"Art-Net!"),
    "artpoll": b"Art-Net\0" + struct.pack("<H", 0x2000) + bytes([0, 14, 0, 0]),
    "port_address_7fff": artdmx(universe=0x7FFF),
    "claims_512_holds_100": artdmx(slots=bytes(range(100)), length=512),
}


def main(argv):
    if len(argv) == 4 and argv[1] == "seeds":
        for folder, table in ((argv[2], ARTNET), (argv[3], SACN)):
            for name, data in table.items():
                with open(f"{folder}/{name}", "wb") as out:
                    out.write(data)
        return 0
    if len(argv) in (5, 6) and argv[1] == "send":
        kind, address, port = argv[2], argv[3], int(argv[4])
        times = int(argv[5]) if len(argv) == 6 else 1
        protocol, _, name = kind.partition(":")
        data = (SACN if protocol == "sacn" else ARTNET)[name]
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
        for i in range(times):
            if i:
                time.sleep(0.1)
            sock.sendto(data, (address, port))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
