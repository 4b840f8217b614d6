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
import re
import time

from uci_pipe import Engine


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
        engine = Engine(args.engine, timeout=120.0)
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
