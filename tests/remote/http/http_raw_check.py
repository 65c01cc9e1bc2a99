#!/usr/bin/python3
"""Raw bytes against the web remote: the interim 100 is a whole answer, a
refused body is never read as the next request, and malformed requests get
their status and a close. Stdlib only. Usage: http_raw_check.py HOST PORT"""
import socket
import sys

host, port = sys.argv[1], int(sys.argv[2])
AUTH = "Authorization: Basic OnBhOnNz\r\n"  # ":pa:ss"


def exchange(data, wait_for=b"\r\n\r\n", close=False, count=1):
    with socket.create_connection((host, port), timeout=5) as s:
        s.sendall(data)
        if close:
            s.shutdown(socket.SHUT_WR)
        got = b""
        try:
            while got.count(wait_for) < count:
                part = s.recv(65536)
                if not part:
                    break
                got += part
        except socket.timeout:
            got += b"<timeout>"
        return got


def status(answer):
    return answer.split(b"\r\n", 1)[0].decode("latin-1")


# The interim answer and its blank line, then the final one on the same connection.
with socket.create_connection((host, port), timeout=5) as s:
    s.sendall(("POST /1/.Cmd HTTP/1.1\r\nHost: x\r\n" + AUTH +
               "Content-Length: 7\r\nExpect: 100-continue\r\n\r\n").encode())
    first = s.recv(100)
    print("interim: %r" % first)
    s.sendall(b"mod=off")
    print("after interim: " + status(s.recv(1000)))

# A refused body (no credentials from a new address are needed here: the
# address was let in) on a path nobody serves, then a request of its own.
answer = exchange(b"POST /9/.Cmd HTTP/1.1\r\nContent-Length: 18\r\n\r\nGET / HTTP/1.1\r\n\r\n"
                  b"GET /1/.mon HTTP/1.1\r\n\r\n", count=2)
print("refused body: " + " | ".join(line.decode() for line in answer.split(b"\r\n") if line.startswith(b"HTTP/")))

table = [
    ("bad request line", b"GARBAGE\r\n\r\n"),
    ("HTTP/2.0", b"GET /1/.mon HTTP/2.0\r\n\r\n"),
    ("PUT", b"PUT /1/.mon HTTP/1.1\r\n\r\n"),
    ("header without colon", b"GET /1/.mon HTTP/1.1\r\nNoColonHere\r\n\r\n"),
    ("length overflow", b"POST /1/.Cmd HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n"),
    ("no length", b"POST /1/.Cmd HTTP/1.1\r\n\r\n"),
]
for name, data in table:
    print("%s: %s" % (name, status(exchange(data))))

# Requests whose body's end is in doubt, each with a request behind it that
# must never be answered: one answer, then the server closes.
def answers_then(data):
    with socket.create_connection((host, port), timeout=5) as s:
        s.sendall(data)
        got = b""
        end = "closed"
        try:
            while True:
                part = s.recv(65536)
                if not part:
                    break
                got += part
        except socket.timeout:
            end = "still open"
        except ConnectionResetError:
            end = "reset"
        lines = [line.decode("latin-1") for line in got.split(b"\r\n") if line.startswith(b"HTTP/")]
        return "%s, %s" % (" | ".join(lines), end)


BEHIND = b"GET /1/.mon HTTP/1.1\r\n\r\n"
framing = [
    ("lengths 5 and 50", b"POST /1/.Cmd HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 50\r\n\r\nmod=r"),
    ("chunked and a length", b"POST /1/.Cmd HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 12\r\n\r\n"
                             b"7\r\nmod=rmt\r\n0\r\n\r\n"),
    ("length 1,2", b"POST /1/.Cmd HTTP/1.1\r\nContent-Length: 1,2\r\n\r\nm"),
]
for name, data in framing:
    print("%s: %s" % (name, answers_then(data + BEHIND)))
# A body shorter than announced, then the client closes: no answer, no hang.
print("short body: %r" % exchange(b"POST /1/.Cmd HTTP/1.1\r\nContent-Length: 50\r\n\r\nmod", close=True))
print("still serving: " + status(exchange(b"GET /1/.mon HTTP/1.1\r\n\r\n")))
