#!/usr/bin/python3
"""The remote page driven in headless Chromium through the DevTools protocol
over --remote-debugging-pipe (stdlib only; the browser reads commands on its
fd 3 and answers on fd 4, each message JSON ending in a NUL byte).

Starts `quorvane-tool http serve` on a free port, loads /1/, sets fader 1 to
200 and fires its input event, turns "Remote" on, and checks that the module
outputs 200 on channel 1 and stays in remote mode for --seconds of real time
while the page keeps posting; then turns "Remote" off and checks that remote
mode ends. Prints one line per step. Usage:
remote_page_cdp_check.py QUORVANE_TOOL [--seconds S]"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

parser = argparse.ArgumentParser()
parser.add_argument("tool")
parser.add_argument("--seconds", type=int, default=30)
args = parser.parse_args()


class Browser:
    def __init__(self, profile):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        # The browser's fds 3 and 4 must be exactly these ends.
        saved = [os.dup(3) if self._open(3) else None, os.dup(4) if self._open(4) else None]
        os.dup2(to_browser_read, 3)
        os.dup2(from_browser_write, 4)
        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--user-data-dir=" + profile, "about:blank"],
            pass_fds=(3, 4), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for fd, old in ((3, saved[0]), (4, saved[1])):
            if old is None:
                os.close(fd)
            else:
                os.dup2(old, fd)
                os.close(old)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.pending = b""

    @staticmethod
    def _open(fd):
        try:
            os.fstat(fd)
            return True
        except OSError:
            return False

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.pending:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise RuntimeError("the browser went away")
                self.pending += chunk
            raw, self.pending = self.pending.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(str(answer["error"]))
                return answer.get("result", {})

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def tool_lines(path):
    with open(path) as log:
        return [line.strip() for line in log]


def wait_for(ready, bound):
    """Polls ready() until it gives something true or bound seconds pass: a
    loaded machine starts a tool or a browser late, and each step is judged
    by what it shows, not by how soon."""
    end = time.monotonic() + bound
    while True:
        value = ready()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.1)


with tempfile.TemporaryDirectory() as scratch:
    log_path = os.path.join(scratch, "tool.txt")
    with open(log_path, "w") as log:
        tool = subprocess.Popen([args.tool, "http", "serve", "--port", "0", "--levels", "1=10",
                                 "--seconds", str(args.seconds + 600)], stdout=log, stderr=subprocess.STDOUT)
    try:
        port = wait_for(lambda: next((int(line.split()[2]) for line in tool_lines(log_path)
                                      if line.startswith("listening on ")), None), 120)
        if not port:
            sys.exit("the tool did not listen")
        browser = Browser(os.path.join(scratch, "profile"))
        try:
            target = browser.call("Target.createTarget", {"url": "http://127.0.0.1:%d/1/" % port})["targetId"]
            session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

            def evaluate(expression):
                result = browser.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session)
                return result.get("result", {}).get("value")

            def connection():
                return evaluate("document.getElementById('connection') && "
                                "document.getElementById('connection').textContent")

            wait_for(lambda: connection() == "connected", 120)
            print("page: %s" % connection())
            evaluate("(function () { var f = document.querySelectorAll('#bank input')[0]; f.value = '200';"
                     " f.dispatchEvent(new Event('input', {bubbles: true}));"
                     " f.dispatchEvent(new Event('change', {bubbles: true})); })()")
            evaluate("(function () { var r = document.getElementById('remote'); r.checked = true;"
                     " r.dispatchEvent(new Event('change', {bubbles: true})); })()")
            posted = wait_for(lambda: "1=200" in tool_lines(log_path), 60)
            print("fader 1: %s" % ("200" if posted else "not posted"))
            remote = wait_for(lambda: "remote on" in tool_lines(log_path), 60)
            print("remote: %s" % ("on" if remote else "off"))
            time.sleep(args.seconds)
            lines = tool_lines(log_path)
            print("after %d s: %s" % (args.seconds, "still on" if "remote off" not in lines else "ended early"))
            evaluate("(function () { var r = document.getElementById('remote'); r.checked = false;"
                     " r.dispatchEvent(new Event('change', {bubbles: true})); })()")
            ended = wait_for(lambda: "remote off" in tool_lines(log_path), 60)
            print("switched off: %s" % ("remote off" if ended else "still on"))
        finally:
            browser.close()
    finally:
        tool.terminate()
        tool.wait()
