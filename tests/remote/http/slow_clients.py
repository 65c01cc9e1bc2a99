#!/usr/bin/python3
"""Slow and greedy clients against the web remote (stdlib only).

Holds --connections connections from 127.0.0.2 to 127.0.0.9, each sending
one byte of a request head a second (reconnecting whenever the server closes
it), while a probe fetches --probe once a second for --seconds seconds.
Prints "probes answered N/M" (answered within 5 s each: a starved server
never answers, and a loaded machine may take more than a second or two);
with --pid, also
checks that the server's open descriptors stay at or below 64 plus those it
had at the start (and the two of a newcomer being let in or refused) and that its memory grows by less than 16 MB, and prints
"descriptors ok" and "memory ok" (or what it saw)."""
import argparse
import http.client
import os
import socket
import time
import urllib.parse

parser = argparse.ArgumentParser()
parser.add_argument("--connections", type=int, default=200)
parser.add_argument("--seconds", type=int, default=30)
parser.add_argument("--probe", default="http://127.0.0.1:51005/1/.mon")
parser.add_argument("--pid", type=int, default=0)
args = parser.parse_args()
target = urllib.parse.urlsplit(args.probe)
HEAD = b"GET /1/.mon HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"s" * 4096


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def memory_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Slow:
    def __init__(self, index):
        self.source = "127.0.0.%d" % (2 + index % 8)
        self.sock = None
        self.sent = 0

    def step(self):
        if self.sock is None:
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.sock.setblocking(False)
            self.sock.bind((self.source, 0))
            self.sent = 0
            try:
                self.sock.connect((target.hostname, target.port or 80))
            except BlockingIOError:
                pass
            return
        try:
            self.sock.send(HEAD[self.sent % len(HEAD):self.sent % len(HEAD) + 1])
            self.sent += 1
            self.sock.recv(4096)  # an answer or the end: start again
            self.close()
        except BlockingIOError:
            pass
        except OSError:
            self.close()

    def close(self):
        if self.sock is not None:
            self.sock.close()
        self.sock = None


base_fds = descriptors(args.pid) if args.pid else 0
base_memory = memory_kb(args.pid) if args.pid else 0
most_fds = base_fds
most_memory = base_memory
slow = [Slow(i) for i in range(args.connections)]
answered = 0
probes = 0
missed = []  # why each unanswered probe was not answered
end = time.monotonic() + args.seconds
while time.monotonic() < end:
    started = time.monotonic()
    for client in slow:
        client.step()
    probes += 1
    asked = time.monotonic()
    try:
        connection = http.client.HTTPConnection(target.hostname, target.port or 80, timeout=5)
        connection.request("GET", target.path)
        answer = connection.getresponse()
        answer.read()
        took = time.monotonic() - asked
        if answer.status == 200 and took < 5:
            answered += 1
        else:
            missed.append("probe %d: status %d after %.1f s" % (probes, answer.status, took))
        connection.close()
    except (OSError, http.client.HTTPException) as error:
        missed.append("probe %d: %s after %.1f s" % (probes, error, time.monotonic() - asked))
    if args.pid:
        most_fds = max(most_fds, descriptors(args.pid))
        most_memory = max(most_memory, memory_kb(args.pid))
    time.sleep(max(0.0, 1.0 - (time.monotonic() - started)))
for client in slow:
    client.close()
for line in missed:
    print(line)
print("probes answered %d/%d" % (answered, probes))
print("every probe answered" if answered == probes else "some probes unanswered")
if args.pid:
    print("descriptors ok" if most_fds <= base_fds + 64 + 2 else "descriptors %d above %d" % (most_fds, base_fds))
    grown = most_memory - base_memory
    print("memory ok" if grown < 16 * 1024 else "memory grew %d kB" % grown)
