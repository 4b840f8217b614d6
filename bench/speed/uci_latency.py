#!/usr/bin/env python3
"""How fast the engine answers while it searches: "isready" -> "readyok" and "stop" -> "bestmove".

A running search reads its input only every 65536 nodes, so both latencies are about the time
the search takes for that many nodes (printed as "65536 nodes take" from the measured speed);
the idle engine polls once a millisecond. Each trial sets a position, starts "go infinite",
lets it run a random 50 to 300 ms, then sends three "isready" and a "stop", each a random 0 to
100 ms after the reply before, and times the replies.

Usage: bench/speed/uci_latency.py [--trials N] [ENGINE]      (ENGINE defaults to build/ostrel)
"""

import argparse
import os
import random
import re
import sys
import time

from uci_pipe import Engine

POSITIONS = [
    "position startpos",
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "position fen 2kr3r/ppp2ppp/2n5/2b1q3/4P3/2N2N2/PPP2PPP/R2QKB1R w KQ -",
    "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "position fen 6k1/5ppp/8/8/8/8/1P3PPP/6K1 w - -",
]


def summary(name, values):
    v = sorted(values)
    pick = lambda f: v[min(len(v) - 1, int(f * len(v)))]
    print("%-22s median %6.2f ms   90%% %6.2f   99%% %6.2f   worst %6.2f   (%d trials)"
          % (name, pick(0.5), pick(0.9), pick(0.99), v[-1], len(v)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", nargs="?", default="build/ostrel")
    parser.add_argument("--trials", type=int, default=300)
    args = parser.parse_args()
    if not os.access(args.engine, os.X_OK):
        sys.exit("no engine at %s (run make build)" % args.engine)
    rng = random.Random(12345)
    e = Engine(args.engine)
    e.send("uci")
    e.wait_for("uciok")
    e.timed("isready", "readyok")

    idle, ready, stop, speeds = [], [], [], []
    for trial in range(args.trials):
        e.send(rng.choice(POSITIONS))
        e.wait_for("info string fen")
        idle.append(e.timed("isready", "readyok")[0])
        e.send("go infinite")
        time.sleep(rng.uniform(0.05, 0.3))
        # A reply comes at a poll, so each command waits a random time after the last reply:
        # sent at once, it would always wait for a whole interval between two polls.
        for _ in range(3):
            ready.append(e.timed("isready", "readyok")[0])
            time.sleep(rng.uniform(0.0, 0.1))
        ms, _, skipped = e.timed("stop", "bestmove")
        stop.append(ms)
        # The engine's own speed figure from its last report of at least 30 ms of search.
        reports = [m for m in (re.search(r" time (\d+) nodes \d+ .* nps (\d+)", s) for s in skipped) if m]
        reports = [int(m.group(2)) for m in reports if int(m.group(1)) >= 30]
        if reports:
            speeds.append(reports[-1])
    e.send("quit")
    e.proc.wait(timeout=10)

    speeds.sort()
    nps = speeds[len(speeds) // 2] if speeds else 0
    print("engine %s, %d trials" % (args.engine, args.trials))
    summary("stop -> bestmove", stop)
    summary("isready -> readyok", ready)
    summary("idle isready", idle)
    if nps:
        print("median speed %.0f nodes/s: 65536 nodes take %.1f ms" % (nps, 65536 / nps * 1000))


if __name__ == "__main__":
    main()
