"""The engine as a child process for the speed scripts: lines sent, replies awaited with a
deadline, without Python's buffering between the engine and the clock."""

import os
import select
import subprocess
import sys
import time


class Engine:
    def __init__(self, path, timeout=30.0):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.fd = self.proc.stdout.fileno()
        self.pending = b""
        self.timeout = timeout

    def send(self, text):
        self.proc.stdin.write(text.encode() + b"\n")

    def wait_for(self, prefix):
        """Reads lines until one starts with prefix; returns (that line, the lines before it)."""
        deadline = time.monotonic() + self.timeout
        skipped = []
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                text = line.decode()
                if text.startswith(prefix):
                    return text, skipped
                skipped.append(text)
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                sys.exit("no %r within %.0f s" % (prefix, self.timeout))
            chunk = os.read(self.fd, 65536)
            if not chunk:
                sys.exit("the engine ended")
            self.pending += chunk

    def timed(self, command, prefix):
        """Milliseconds from sending command to the line that starts with prefix, that line and
        the lines before it."""
        self.send(command)
        start = time.perf_counter()
        line, skipped = self.wait_for(prefix)
        return (time.perf_counter() - start) * 1000, line, skipped

    def quit(self):
        """Seconds from "quit" to the engine's end."""
        start = time.monotonic()
        self.send("quit")
        self.proc.wait(timeout=120)
        return time.monotonic() - start
