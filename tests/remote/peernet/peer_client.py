#!/usr/bin/python3
"""A peer written from the wire format alone (peer_format.py): it asks
ADDRESS:PORT for a connection with PASSWORD, prints "connected" when it is
accepted (or "refused" / "busy" / "no answer"), then sends the frame HEX a few
times and prints every frame that comes back as "frame N: xx xx ...".

  peer_client.py ADDRESS PORT PASSWORD [--send HEX] [--own PW] [--expect N]
                 [--seconds S] [--cut K]

--own is this peer's own password (its key goes in the request); --expect
waits for N frames from the other end; --cut K sends the request cut K bytes
short of its password's terminator (a malformed request, for the checks).
"""
import argparse
import os
import select
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_format as f  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("address")
    parser.add_argument("port", type=int)
    parser.add_argument("password")
    parser.add_argument("--send", default="")
    parser.add_argument("--own", default="")
    parser.add_argument("--expect", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=8.0)
    parser.add_argument("--cut", type=int, default=0)
    args = parser.parse_args()

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    peer = (args.address, args.port)
    own_key = f.key(args.own.encode())
    remote_key = f.key(args.password.encode())
    session = 0x21
    nonce = 0x5A
    request = f.request(nonce, session, own_key, args.password.encode(), 4, remote_key)
    if args.cut:
        request = request[:7 + len(args.password) - args.cut + 1]

    deadline = time.monotonic() + args.seconds
    connected = False
    remote_session = 0
    frames = 0
    last_frame = b""
    next_request = 0.0
    next_send = 0.0
    sent_frames = 0
    while time.monotonic() < deadline:
        now = time.monotonic()
        if not connected and now >= next_request:
            sock.sendto(request, peer)
            next_request = now + 3.0
        if connected and args.send and sent_frames < 5 and now >= next_send:
            code = f.rle_encode(bytes.fromhex(args.send))
            sock.sendto(f.packet(12, 0x33, session, code, remote_key), peer)
            sent_frames += 1
            next_send = now + 0.1
        if connected and sent_frames >= 5 and frames >= args.expect:
            break
        ready, _, _ = select.select([sock], [], [], 0.05)
        if not ready:
            continue
        data, source = sock.recvfrom(768)
        if source != peer or len(data) < 3:
            continue
        kind = data[0]
        if kind == 2:
            head = f.unscramble(f.SEED, data[1:])
        elif kind == 12:
            head = f.unscramble(own_key, data[1:3])
        else:
            head = f.unscramble(own_key, data[1:])
        if kind == 6 and len(data) >= 4 and head[1] == session and not connected:
            connected = True
            remote_session = head[2]
            print("connected", flush=True)
            if not args.send and not args.expect:
                break
        elif kind == 2 and head[1] == 0:
            print("refused", flush=True)
            return 1
        elif kind == 7 and head[1] == session:
            print("busy", flush=True)
            return 1
        elif kind in (12, 13) and connected and head[1] == remote_session:
            if kind == 12:
                frame = f.rle_decode(data[3:])
                if frame is None:
                    continue
                last_frame = frame
            frames += 1
            if frames <= args.expect:
                print("frame %d: %s" % (len(last_frame), last_frame.hex(" ")), flush=True)
    if connected:
        sock.sendto(f.packet(5, 0x44, session, b"", remote_key), peer)
        return 0 if frames >= args.expect else 1
    print("no answer", flush=True)
    return 1


if __name__ == "__main__":
    sys.exit(main())
