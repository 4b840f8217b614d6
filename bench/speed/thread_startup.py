#!/usr/bin/env python3
"""How long a search takes to start and to answer with many threads: for each thread count, a
fresh engine is given the threads (and the table), then two "go movetime MS" on the same
position, the first search (cold: the helpers' memory and threads are new) and the warm one. For
each it prints the wall time from "go" to "bestmove" against the "time" of the engine's last
info line, and what "setoption name Threads" itself took. The wall time a search may take is its
movetime; what passes beyond it is the start-up the engine does not count.

Usage: bench/speed/thread_startup.py [--threads 1,8,64,256] [--movetime MS] [--hash MB] [ENGINE]
"""

import argparse
import os
import re
import select
import subprocess
import sys
import time


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.fd = self.proc.stdout.fileno()
        self.pending = b""

    def send(self, text):
        self.proc.stdin.write(text.encode() + b"\n")

    def wait_for(self, prefix, timeout=120.0):
        """Reads lines until one starts with prefix; returns (that line, the lines before it)."""
        deadline = time.monotonic() + timeout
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
                sys.exit("no %r within %.0f s" % (prefix, timeout))
            chunk = os.read(self.fd, 65536)
            if not chunk:
                sys.exit("the engine ended")
            self.pending += chunk

    def quit(self):
        start = time.monotonic()
        self.send("quit")
        self.proc.wait(timeout=120)
        return time.monotonic() - start


def search(engine, movetime):
    """Wall seconds of one search and the time its last info line reports."""
    engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6")
    start = time.monotonic()
    engine.send("go movetime %d" % movetime)
    _, lines = engine.wait_for("bestmove")
    wall = time.monotonic() - start
    reported = [int(m.group(1)) for line in lines for m in [re.search(r" time (\d+)", line)] if m]
    return wall, (reported[-1] / 1000.0 if reported else 0.0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--threads", default="1,8,64,256")
    parser.add_argument("--movetime", type=int, default=300)
    parser.add_argument("--hash", type=int, default=0, help="megabytes (0: the default)")
    parser.add_argument("engine", nargs="?", default="build/ostrel")
    args = parser.parse_args()
    print("threads  setoption s   first: wall s  reported s   warm: wall s  reported s   quit s")
    for threads in [int(t) for t in args.threads.split(",")]:
        engine = Engine(args.engine)
        engine.send("uci")
        engine.wait_for("uciok")
        if args.hash:
            engine.send("setoption name Hash value %d" % args.hash)
        start = time.monotonic()
        engine.send("setoption name Threads value %d" % threads)
        engine.send("isready")
        engine.wait_for("readyok")
        setting = time.monotonic() - start
        first = search(engine, args.movetime)
        warm = search(engine, args.movetime)
        quitting = engine.quit()
        print("%7d  %11.3f   %13.3f  %10.3f   %12.3f  %10.3f   %6.3f" %
              (threads, setting, first[0], first[1], warm[0], warm[1], quitting))


if __name__ == "__main__":
    main()
