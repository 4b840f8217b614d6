#!/usr/bin/env python3
"""Protocol stress: thousands of random but well-formed UCI dialogues against the real engine.

Each sequence sets some options (Hash, Ponder, Personality by name, personalityFile with good, odd and
missing files),
sets a position (the start position or a FEN, then a random legal game; now and then an illegal
last move, which the engine must refuse), and runs one to three searches with a random mix of
the "go" parameters and tiny clocks, with "isready", "stop" and "ponderhit" sent at random
moments. Every reply is checked against an independent referee (referee.py):

- the FEN echo of "position" is the referee's position; a move list with a word that is no legal
  move is refused whole, and every "go" until the next position answers "bestmove 0000" at once;
- every "go" ends in one bestmove, legal in that position ("0000" only when there is no legal
  move), its ponder move legal after it, both equal to the first moves of the last reported pv,
  and that pv legal as a whole; every "info" line is well formed, every currmove legal;
- "go infinite" and "go ponder" never answer before "stop" or "ponderhit";
- every "isready" gets its "readyok", every option its reply, "uci" its lines;
- nothing hangs (each reply has a deadline), the engine never dies, its standard error holds no
  sanitizer or internal-error report, "quit" ends it with status 0, and its resident memory at
  the same Hash size is the same at the end of the run as after the first search.

Usage: uci_stress.py [--sequences N] [--jobs J] [--generator-start S] [--timeout-scale F] [ENGINE]
ENGINE defaults to build/ostrel. The sequences are split over J engines run in parallel.
Prints the counts, the time, the latencies seen and every fault (with the end of its dialogue);
the exit status is 1 when there was a fault.
"""

import argparse
import concurrent.futures
import os
import queue
import random
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import referee  # noqa: E402

BASE_FENS = [
    referee.START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",           # mate in one
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                   # black is stalemated
    "6k1/5ppp/8/8/8/8/8/r5K1 w - - 0 1",                # white is mated
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
]

PARAM_NAMES = [
    "pmob", "nmob", "bmob", "rmob", "ropen", "rhalf", "qmob", "blockedopen", "kppdist", "ntabm",
    "btabm", "rtabm", "qtabm", "ktabm", "luftp", "ksarea", "ksdefm", "ksattm", "pthreat", "outpost",
    "minorbehind", "rook7th", "pval", "nval", "bval", "rval", "qval", "bpair", "rpair", "qpair",
    "pdoubled", "predundant", "islands", "isoh", "isoo", "duofended", "pbkwd", "passed", "ppinc",
    "ptabm", "nwp", "bwp", "rwp", "hmb",
]
DEFAULTS = [
    (36, 115), (58, 50), (54, 54), (24, 48), (180, 180), (50, 70), (18, 26), (-60, -84), (0, 30),
    (30, 12), (14, 14), (16, 12), (14, 14), (12, 12), (-108, -180), (5, 0), (10, 0), (10, 0),
    (72, 120), (30, 30), (36, 0), (65, 175), (800, 1050), (3500, 3900), (3600, 4000), (5000, 6200),
    (9800, 11800), (300, 500), (-125, -175), (-80, -120), (-50, -80), (10, 10), (-30, -60),
    (-35, -35), (-140, -170), (20, 0), (-35, -45), (14, 23), (100, 160), (10, 10), (25, 25),
    (20, 20), (-25, -25), (90, 20),
]

MOVE = r"[a-h][1-8][a-h][1-8][qrbn]?"
INFO_DEPTH = re.compile(r"info depth \d+$")
INFO_FULL = re.compile(r"info depth \d+ time \d+ nodes \d+ score (cp|mate) -?\d+ nps \d+ pv((?: %s)*) ?$" % MOVE)
INFO_CURRMOVE = re.compile(r"info currmove (%s) currmovenumber \d+$" % MOVE)
BESTMOVE = re.compile(r"bestmove (%s|0000)(?: ponder (%s))?$" % (MOVE, MOVE))
REPORTS = re.compile(r"AddressSanitizer|LeakSanitizer|runtime error|Internal error|Sanitizer")


class Fault(Exception):
    pass


class Timeout(Fault):
    pass


class Engine:
    """The engine as a child process; a reader thread queues its output lines."""

    def __init__(self, path, error_path):
        self.error_path = error_path
        self.error_file = open(error_path, "w")
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.error_file, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.transcript = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, text):
        self.transcript.append("> " + text)
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise Fault("engine no longer reads its input (died?)")

    def line(self, deadline, waiting_for):
        """The next output line; Fault when none comes before the deadline or the engine died."""
        left = deadline - time.monotonic()
        try:
            text = self.lines.get(timeout=max(left, 0.0))
        except queue.Empty:
            raise Timeout("no reply within the deadline while waiting for %s (hang)" % waiting_for)
        if text is None:
            self.proc.wait(timeout=5)
            raise Fault("engine ended (status %s) while waiting for %s" % (self.proc.returncode, waiting_for))
        self.transcript.append("< " + text)
        return text

    def expect(self, want, deadline, what):
        got = self.line(deadline, what)
        ok = want(got) if callable(want) else got == want
        if not ok:
            raise Fault("expected %s, got %r" % (what, got))
        return got

    def rss_kb(self):
        try:
            with open("/proc/%d/status" % self.proc.pid) as f:
                for row in f:
                    if row.startswith("VmRSS:"):
                        return int(row.split()[1])
        except OSError:
            pass
        return 0

    def tail(self, count=40):
        self.transcript = self.transcript[-400:]
        return "\n".join(self.transcript[-count:])

    def close(self, timeout):
        """Sends quit and returns the exit status (None when it did not end in time)."""
        try:
            self.send("quit")
            self.proc.wait(timeout=timeout)
        except (Fault, subprocess.TimeoutExpired):
            pass
        status = self.proc.poll()
        if status is None:
            self.proc.kill()
            self.proc.wait()
        self.error_file.close()
        return status

    def reports(self):
        with open(self.error_path, errors="replace") as f:
            text = f.read()
        return [row for row in text.splitlines() if REPORTS.search(row)]


class Stress:
    """One engine and the sequences it is given."""

    def __init__(self, args, index, files):
        self.args = args
        self.index = index
        self.rng = random.Random(args.generator_start * 1000 + index)
        self.files = files
        self.scale = args.timeout_scale
        self.faults = []
        self.stats = {"sequences": 0, "searches": 0, "isready": 0, "stops": 0, "ponderhits": 0,
                      "options": 0, "positions": 0, "illegal_tails": 0, "restarts": 0}
        self.kinds = {}
        self.stop_ms = []
        self.ready_ms = []
        self.movetime_over_ms = []
        self.rss = []
        self.engine = None

    # --- engine life ---

    def start_engine(self):
        path = os.path.join(self.files, "stderr-%d-%d.txt" % (self.index, self.stats["restarts"]))
        self.engine = Engine(self.args.engine, path)
        self.uci()
        self.isready_idle()

    def uci(self):
        e = self.engine
        e.send("uci")
        deadline = time.monotonic() + 5 * self.scale
        for want in ("id name Ostrel32 ", "id author Ned Varkle", "option name Ponder type check default true",
                     "option name Hash type spin default 32 min 0 max 4096",
                     "option name Threads type spin default 1 min 1 max 256",
                     "option name personalityFile type string default <empty>",
                     "option name MultiPV type spin default 1 min 1 max 64",
                     "option name UCI_LimitStrength type check default false",
                     "option name UCI_Elo type spin default 2200 min 1300 max 2200",
                     "option name Clear Hash type button",
                     "option name Move Overhead type spin default 0 min 0 max 5000",
                     "option name Use NNUE type check default false",
                     "option name EvalFile type string default <built-in>",
                     "option name Personality type combo default builtin var builtin var tuned var strong",
                     "option name SyzygyPath type string default <empty>",
                     "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
                     "option name Syzygy50MoveRule type check default true",
                     "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
                     "option name UCI_Chess960 type check default false", "uciok"):
            e.expect(lambda got, w=want: got.startswith(w) if w.endswith(" ") else got == w, deadline, repr(want))

    def isready_idle(self):
        e = self.engine
        e.send("isready")
        t = time.monotonic()
        e.expect("readyok", t + 2 * self.scale, "readyok")
        self.stats["isready"] += 1

    def fault(self, message):
        e = self.engine
        self.faults.append("%s\n--- end of the dialogue ---\n%s" % (message, e.tail() if e else ""))
        if e:
            e.close(2)
            for row in e.reports():
                self.faults.append("standard error: " + row)
        self.stats["restarts"] += 1
        self.start_engine()

    # --- options ---

    def set_hash(self, megabytes_text):
        e = self.engine
        name = self.rng.choice(["Hash", "HASH", "hash"])
        e.send("setoption name %s value %s" % (name, megabytes_text))
        m = re.match(r"[+-]?\d+", megabytes_text.lower())
        deadline = time.monotonic() + 5 * self.scale
        if not m:
            e.expect('info string Hash value "%s" is not a number; the table is kept' % megabytes_text, deadline,
                     "Hash refusal")
            self.stats["options"] += 1
            return
        value = int(m.group(0))
        if value < 1:
            e.expect("info string Hash tables turned OFF", deadline, "Hash OFF reply")
        else:
            e.expect("info string Hash table size is now %d meg" % min(value, 4096), deadline, "Hash size reply")
        self.stats["options"] += 1

    def random_option(self):
        e, rng = self.engine, self.rng
        choice = rng.random()
        if choice < 0.45:
            r = rng.random()
            if r < 0.1:
                text = "0"
            elif r < 0.9:
                text = str(rng.randint(1, 64))
            elif r < 0.95:
                text = str(rng.randint(65, 128))
            else:
                text = rng.choice(["abc", "-5", "12abc", "+3", "00016"])
            self.set_hash(text)
        elif choice < 0.55:
            # The built-in personalities by name; strong switches the selective search on, and
            # a personality file in use keeps the choice for later.
            value = rng.choice(["builtin", "tuned", "strong", "STRONG", "strong", "weak"])
            e.send("setoption name Personality value %s" % value)
            got = e.line(time.monotonic() + 5 * self.scale, "Personality reply")
            if value == "weak":
                ok = got.startswith('info string Personality value "weak" is none of builtin tuned strong')
            else:
                ok = got.startswith("info string Personality set to %s" % value.lower())
            if not ok:
                raise Fault("unexpected Personality reply %r" % got)
            self.stats["options"] += 1
        elif choice < 0.65:
            value = rng.choice(["true", "TRUE", "True", "false", "FALSE", "maybe"])
            e.send("setoption name Ponder value %s" % value)
            e.expect("info string ponder set %s" % ("ON" if value.lower() == "true" else "OFF"),
                     time.monotonic() + 2 * self.scale, "Ponder reply")
            self.stats["options"] += 1
        else:
            path = rng.choice(self.personalities)
            e.send("setoption name personalityFile value %s" % path)
            deadline = time.monotonic() + 5 * self.scale
            final = "info string personality file = |%s|" % path
            got = e.line(deadline, "personality reply")
            if got != final:
                if not (got.startswith("info string ") and ("parameters changed out of 45 total" in got
                                                             or "does not exist." in got
                                                             or "cannot be read." in got)):
                    raise Fault("unexpected personality reply %r" % got)
                got = e.line(deadline, "personality reply")
                if got != final and not re.match(r"info string \d+ search keys set out of \d+$", got):
                    raise Fault("unexpected personality reply %r" % got)
                if got != final:
                    e.expect(final, deadline, "personality path echo")
            self.stats["options"] += 1

    # --- positions ---

    def random_position(self):
        """Sends a position command; returns the referee's position the engine must now hold."""
        rng = self.rng
        base_fen = BASE_FENS[0] if rng.random() < 0.4 else rng.choice(BASE_FENS)
        board = referee.Board(base_fen)
        plies = rng.choice([0, 1, 2, 5, 10, 20, 40, 60, 80, 120, rng.randint(0, 200)])
        moves = []
        # Part of the walk may be folded into the FEN itself, with its castling and ep fields.
        fold = rng.randint(0, plies) if rng.random() < 0.3 else 0
        start = board
        for ply in range(plies):
            legal = board.legal_moves()
            if not legal:
                break
            text, board = rng.choice(legal)
            if ply < fold:
                start = board
            else:
                moves.append(text)
        if fold:
            command = "position fen " + start.fen()
        elif base_fen == referee.START_FEN and rng.random() < 0.7:
            command = "position startpos"
        else:
            command = "position fen " + base_fen
        if moves or rng.random() < 0.5:
            command += " moves"
        # Move words in any case are accepted; now and then add a word that is not a legal move.
        shown = [m.upper() if rng.random() < 0.02 else m for m in moves]
        refused = None
        if rng.random() < 0.05:
            legal = board.legal_texts()
            bad = rng.choice(["e2e5", "a1a1", "h7h8", "e1g1", "e8c8", "zz", "0000", "e7e8k"])
            if bad not in legal:
                if " moves" not in command:
                    command += " moves"
                shown.append(bad)
                refused = "info string position refused: move %d, %s, is not a legal move there" % (len(shown), bad)
                if rng.random() < 0.5 and legal:
                    shown.append(sorted(legal)[0])  # never played: the list stops at the bad word
                self.stats["illegal_tails"] += 1
        if shown:
            command += " " + " ".join(shown)
        e = self.engine
        e.send(command)
        self.stats["positions"] += 1
        if refused:
            # Refused whole: there is no position to search until the next one.
            e.expect(refused, time.monotonic() + 3 * self.scale, "refusal of the bad move word")
            return None
        e.expect("info string fen = %s - -" % board.placement(), time.monotonic() + 3 * self.scale,
                 "fen echo of " + board.placement())
        return board

    # --- searches ---

    def random_go(self, board):
        """Builds a go line; returns (words, kind, own time in seconds, hold) where hold says the
        engine must not answer before stop or ponderhit."""
        rng = self.rng
        clocks = []

        def add_clocks(low, high):
            for word, chance in (("wtime", 0.9), ("btime", 0.9), ("winc", 0.4), ("binc", 0.4), ("movestogo", 0.2)):
                if rng.random() < chance:
                    if word == "movestogo":
                        clocks.append([word, str(rng.randint(1, 40))])
                    elif word.endswith("inc"):
                        clocks.append([word, str(rng.randint(0, 100))])
                    else:
                        clocks.append([word, str(rng.randint(low, high))])

        kind = rng.choices(["depth", "movetime", "clock", "bare", "unknown", "infinite", "ponder", "depth+clock"],
                           [20, 15, 25, 4, 4, 10, 15, 7])[0]
        parts = []
        if kind == "depth":
            parts.append(["depth", str(rng.randint(1, 5))])
        elif kind == "movetime":
            parts.append(["movetime", str(rng.randint(1, 150))])
        elif kind == "clock":
            add_clocks(1, 3000)
        elif kind == "bare":
            parts.append(rng.choice([[], ["wtime"], ["depth"]]))  # a keyword without its value counts for nothing
        elif kind == "unknown":
            parts.append(rng.choice([["nodes", "1000"], ["mate", "3"], ["searchmoves"] + sorted(board.legal_texts())[:2]]))
        elif kind == "infinite":
            parts.append(["infinite"])
            if rng.random() < 0.3:
                add_clocks(1, 500)
        elif kind == "ponder":
            parts.append(["ponder"])
            add_clocks(1, 2000)
            if rng.random() < 0.15:
                parts.append(["depth", str(rng.randint(1, 3))])
        else:
            parts.append(["depth", str(rng.randint(1, 4))])
            add_clocks(1, 100)
        parts += clocks
        rng.shuffle(parts)
        words = ["go"] + [w for p in parts for w in p]
        values = {p[0]: p[1] for p in parts if len(p) == 2}
        own = int(values.get("wtime" if board.white else "btime", 0)) / 1000.0
        movetime = int(values.get("movetime", 0)) / 1000.0
        return words, kind, own, movetime, kind in ("infinite", "ponder")

    def search(self, board):
        e, rng = self.engine, self.rng
        if board is None:
            # After a refused position every go, infinite and ponder ones too, answers at once.
            words, kind, _, _, _ = self.random_go(referee.Board())
            e.send(" ".join(words))
            deadline = time.monotonic() + 2 * self.scale
            e.expect("info string no valid position: the last position command was refused", deadline, "no position")
            e.expect("bestmove 0000", deadline, "bestmove 0000 with no position")
            self.stats["searches"] += 1
            return
        words, kind, own, movetime, hold = self.random_go(board)
        self.kinds[kind] = self.kinds.get(kind, 0) + 1
        # "mate N" with no other limit searches until stop when it finds no mate that short, and
        # answers at once when it does: it is stopped like an infinite search, but may answer first.
        mate_alone = kind == "unknown" and "mate" in words
        # How long the engine may take at most, from go (hang detection, not timing precision).
        depth_given = "depth" in words and not words[-1] == "depth"
        if hold or mate_alone:
            budget = 5.0
        elif depth_given:
            budget = 20.0
        elif movetime:
            budget = movetime + 1.0
        else:
            budget = 0.8 * own + 1.5
        budget *= self.scale

        # Commands sent while the search runs, at random moments.
        events = []
        for _ in range(rng.choice([0, 0, 1, 1, 2, 3])):
            events.append((rng.uniform(0, 0.3), "isready"))
        if hold or mate_alone:
            events.append((rng.uniform(0.0, 0.4), "ponderhit" if kind == "ponder" and rng.random() < 0.5 else "stop"))
        elif rng.random() < 0.2:
            events.append((rng.uniform(0, 0.2), "stop"))
        events.sort()

        e.send(" ".join(words))
        start = time.monotonic()
        deadline = start + budget
        pending_ready = []
        released = not hold
        stop_sent = None
        last_pv = None
        legal = board.legal_texts()
        while True:
            now = time.monotonic()
            if events and now - start >= events[0][0]:
                _, command = events.pop(0)
                e.send(command)
                sent = time.monotonic()
                if command == "isready":
                    pending_ready.append(sent)
                    self.stats["isready"] += 1
                else:
                    if command == "stop":
                        stop_sent = sent
                        self.stats["stops"] += 1
                    else:
                        self.stats["ponderhits"] += 1
                    if hold or mate_alone:
                        released = True
                        deadline = sent + (2.0 if command == "stop" else max(budget, 0.8 * own + 1.5)) * self.scale
                continue
            wait_until = min(deadline, start + events[0][0]) if events else deadline
            try:
                text = e.line(wait_until, "bestmove")
            except Timeout:
                if time.monotonic() < deadline:
                    continue  # only the next event was due
                raise
            if text == "readyok":
                if not pending_ready:
                    raise Fault("readyok without an isready")
                self.ready_ms.append((time.monotonic() - pending_ready.pop(0)) * 1000)
                continue
            if text.startswith("bestmove"):
                got = time.monotonic()
                break
            if INFO_DEPTH.match(text):
                continue
            m = INFO_FULL.match(text)
            if m:
                last_pv = m.group(2).split()
                continue
            m = INFO_CURRMOVE.match(text)
            if m:
                if m.group(1) not in legal:
                    raise Fault("currmove %s is not legal here" % m.group(1))
                continue
            raise Fault("unexpected line during a search: %r" % text)

        if not released:
            raise Fault("bestmove before stop or ponderhit in a %s search" % kind)
        if stop_sent is not None:
            self.stop_ms.append((got - stop_sent) * 1000)
        if movetime and stop_sent is None:
            self.movetime_over_ms.append((got - start - movetime) * 1000)
        m = BESTMOVE.match(text)
        if not m:
            raise Fault("malformed bestmove line %r" % text)
        best, ponder = m.group(1), m.group(2)
        if best == "0000":
            if legal:
                raise Fault("bestmove 0000 with legal moves %s" % sorted(legal)[:5])
        elif best not in legal:
            raise Fault("bestmove %s is not legal in %s" % (best, board.fen()))
        if ponder:
            after = board.after_texts([best])
            if ponder not in after.legal_texts():
                raise Fault("ponder move %s is not legal after %s" % (ponder, best))
        if last_pv:
            if board.after_texts(last_pv) is None:
                raise Fault("reported pv %s is not a legal line" % " ".join(last_pv))
            if best != last_pv[0] or (ponder or None) != (last_pv[1] if len(last_pv) > 1 else None):
                raise Fault("bestmove %s ponder %s differs from the last pv %s" % (best, ponder, " ".join(last_pv)))
        # Events still due after bestmove are dropped; isready already sent must be answered.
        for sent in pending_ready:
            e.expect("readyok", time.monotonic() + 2 * self.scale, "readyok after bestmove")
            self.ready_ms.append((time.monotonic() - sent) * 1000)
        self.stats["searches"] += 1

    # --- sequences ---

    def sequence(self):
        rng = self.rng
        for _ in range(rng.choice([0, 0, 0, 1, 1, 2])):
            self.random_option()
        if rng.random() < 0.03:
            self.engine.send("ucinewgame")
        if rng.random() < 0.02:
            self.uci()
        if rng.random() < 0.02:
            self.engine.send("xyzzy")  # not a command: one line on standard error, nothing else
        board = self.random_position()
        for _ in range(rng.choice([1, 1, 1, 2, 3])):
            self.search(board)
            if rng.random() < 0.1:
                self.engine.send(rng.choice(["stop", "ponderhit"]))  # nothing to stop: no effect
        if rng.random() < 0.2:
            self.isready_idle()
        self.stats["sequences"] += 1

    def settle(self):
        """Hash 16, the default personality, one search: the state memory is compared in."""
        self.set_hash("16")
        self.engine.send("setoption name personalityFile value %s" % self.default_personality)
        deadline = time.monotonic() + 5 * self.scale
        self.engine.expect(lambda t: "45 total" in t, deadline, "personality loaded")
        self.engine.expect(lambda t: t.startswith("info string personality file = |"), deadline, "path echo")
        board = referee.Board()
        self.engine.send("position startpos")
        self.engine.expect(lambda t: t.startswith("info string fen = "), deadline, "fen echo")
        self.engine.send("go depth 4")
        while not self.engine.line(time.monotonic() + 20 * self.scale, "bestmove").startswith("bestmove"):
            pass
        self.isready_idle()
        return board

    def run(self, count):
        self.personalities, self.default_personality = make_personalities(self.files, self.index, self.rng)
        started = time.monotonic()
        self.start_engine()
        self.settle()
        baseline = self.engine.rss_kb()
        first_engine = self.engine
        done = 0
        while done < count:
            try:
                self.sequence()
            except Fault as f:
                self.fault(str(f))
            done += 1
            if done % 20 == 0:
                self.rss.append(self.engine.rss_kb())
        final = None
        try:
            self.settle()
            if self.engine is first_engine:  # after a restart there is nothing to compare
                final = self.engine.rss_kb()
        except Fault as f:
            self.fault("at the end: " + str(f))
        status = self.engine.close(5 * self.scale)
        if status != 0:
            self.faults.append("quit ended the engine with status %s" % status)
        for row in self.engine.reports():
            self.faults.append("standard error: " + row)
        return {
            "stats": self.stats, "kinds": self.kinds, "faults": self.faults, "stop_ms": self.stop_ms,
            "ready_ms": self.ready_ms, "movetime_over_ms": self.movetime_over_ms,
            "rss_baseline": baseline, "rss_final": final, "rss_max": max(self.rss + [baseline, final or 0]),
            "seconds": time.monotonic() - started,
        }


def make_personalities(folder, index, rng):
    """The personality paths the sequences pick from; the first good one is the defaults."""
    base = os.path.join(folder, "personality-%d" % index)
    os.makedirs(os.path.join(base, "My Files"), exist_ok=True)

    def write(name, text):
        path = os.path.join(base, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    defaults = write("defaults.txt", "".join("%s %d %d\n" % (n, mg, eg) for n, (mg, eg) in zip(PARAM_NAMES, DEFAULTS)))
    varied = write("My Files/Varied Eval.txt", "# a milder style\n" + "".join(
        "%s %d %d\n" % (n, int(mg * rng.uniform(0.5, 1.5)), int(eg * rng.uniform(0.5, 1.5)))
        for n, (mg, eg) in zip(PARAM_NAMES, DEFAULTS)))
    material = write("material.txt", "pval 900 1100\nnval 3000 3000\nbval 3100 3100\nrval 5000 5000\nqval 9000 9000\n")
    extreme = write("extreme.txt", "pval 1073741823 -1073741824\nqval 2147483647 -2147483648\nksarea 99999 99999\n"
                    "nmob -1000000 1000000\n")
    junk = write("junk.txt", "\x01\x02 not a personality\npval\npval 1 2 3\n#rook7th 5 5\n\n" + "x" * 3000 + "\n")
    empty = write("empty.txt", "")
    # The evaluation of the defaults with every selective search rule switched on, and keys held.
    selective = write("selective.txt", "".join("%s %d %d\n" % (n, mg, eg) for n, (mg, eg) in zip(PARAM_NAMES, DEFAULTS))
                      + "lmpMaxDepth 8\nlmrLogLog 1\nlmrHistoryDivisor 8000\nhistoryPruneMaxDepth 6\n"
                      "seeQuietMaxDepth 8\nrfpMaxDepth 12\nrazorMaxDepth 4\nprobcutMinDepth 10\niirMinDepth 8\n"
                      "aspirationWindow 25\ncontHistory 1\nreductionBalance 0\nrfpMargin 999999\n")
    fifo = os.path.join(base, "pipe")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    choices = [defaults, defaults, defaults, varied, varied, material, extreme, junk, empty, selective, base, fifo,
               os.path.join(base, "missing.txt"), "<empty>", "<EMPTY>"]
    return choices, defaults


def run_worker(args, index, count, files):
    return Stress(args, index, files).run(count)


def percentile(values, fraction):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", nargs="?", default="build/ostrel")
    parser.add_argument("--sequences", type=int, default=10000)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--generator-start", type=int, default=1, help="initialises the random generators")
    parser.add_argument("--timeout-scale", type=float, default=1.0,
                        help="multiplies every deadline (a sanitizer build is slower)")
    parser.add_argument("--rss-slack-mb", type=float, default=8.0,
                        help="growth of resident memory allowed between the first and the last check")
    args = parser.parse_args()
    if not os.access(args.engine, os.X_OK):
        sys.exit("no engine at %s (run make build)" % args.engine)
    referee.self_test()

    jobs = max(1, min(args.jobs, args.sequences))
    counts = [args.sequences // jobs + (1 if i < args.sequences % jobs else 0) for i in range(jobs)]
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="ostrel-stress-") as files:
        with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
            results = list(pool.map(run_worker, [args] * jobs, range(jobs), counts, [files] * jobs))
    elapsed = time.monotonic() - started

    totals, kinds, faults = {}, {}, []
    stop_ms, ready_ms, over_ms = [], [], []
    for i, r in enumerate(results):
        for k, v in r["stats"].items():
            totals[k] = totals.get(k, 0) + v
        for k, v in r["kinds"].items():
            kinds[k] = kinds.get(k, 0) + v
        faults += ["engine %d: %s" % (i, f) for f in r["faults"]]
        stop_ms += r["stop_ms"]
        ready_ms += r["ready_ms"]
        over_ms += r["movetime_over_ms"]
        if r["rss_final"] is not None and r["rss_final"] - r["rss_baseline"] > args.rss_slack_mb * 1024:
            faults.append("engine %d: resident memory grew from %d kB to %d kB at the same Hash size"
                          % (i, r["rss_baseline"], r["rss_final"]))

    print("engine %s: %d sequences on %d engines in %.1f s" % (args.engine, totals["sequences"], jobs, elapsed))
    print("  searches %d (%s)" % (totals["searches"], ", ".join("%s %d" % kv for kv in sorted(kinds.items()))))
    print("  positions %d (illegal last words %d), options %d, isready %d, stop %d, ponderhit %d, restarts %d"
          % (totals["positions"], totals["illegal_tails"], totals["options"], totals["isready"], totals["stops"],
             totals["ponderhits"], totals["restarts"]))
    print("  stop -> bestmove    ms: median %.1f  99%% %.1f  worst %.1f  (%d)"
          % (percentile(stop_ms, 0.5), percentile(stop_ms, 0.99), max(stop_ms, default=float("nan")), len(stop_ms)))
    print("  isready -> readyok  ms: median %.1f  99%% %.1f  worst %.1f  (%d, during searches)"
          % (percentile(ready_ms, 0.5), percentile(ready_ms, 0.99), max(ready_ms, default=float("nan")), len(ready_ms)))
    print("  movetime overshoot  ms: median %.1f  worst %.1f  (%d)"
          % (percentile(over_ms, 0.5), max(over_ms, default=float("nan")), len(over_ms)))
    print("  resident memory kB (first check / last check / highest sample), per engine:")
    for i, r in enumerate(results):
        print("    %2d: %7d / %7s / %7d   %.0f s" % (i, r["rss_baseline"], r["rss_final"], r["rss_max"], r["seconds"]))
    print("faults: %d" % len(faults))
    for f in faults:
        print("---\n" + f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
