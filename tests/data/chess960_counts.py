#!/usr/bin/env python3
"""Writes the Chess960 perft tables the tests check against, every count from Debian's stockfish
(an independent move generator) under UCI_Chess960:

  chess960_perft.txt   the 960 start positions by their standard numbers (0 to 959), each as a
                       Shredder-FEN with stockfish's perft count at depth 4
  chess960_divide.txt  middlegame positions whose castling has the king or the rook start on, cross
                       or land on the other's squares (or stay where they are), each with
                       stockfish's divide at depth 4 and its counts at depths 1 to 4

The middlegame set is the hand-made positions below and positions reached by random legal moves
(stockfish lists them) from random start positions, kept where a castling move is legal. The same
files come out of every run with the same stockfish.

Usage: tests/data/chess960_counts.py [STOCKFISH]   (default /usr/games/stockfish)
"""
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEPTH = 4

# Hand-made: each line a FEN (Shredder or X-FEN letters) and what its castling shows.
HAND_MADE = [
    ("r4kr1/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R4KR1 w AGag - 0 1",
     "short castling swaps king and rook (f1 and g1); long castling crosses four squares"),
    ("rk5r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/RK5R w AHah - 0 1",
     "the king castles long by stepping towards the h-file (b1 to c1), short across five squares"),
    ("3rk2r/pppb1ppp/2n1pn2/q2p4/3P4/2NBPN2/PPPQ1PPP/3RK2R w DHdh - 0 1",
     "the long rook already stands on d1 and the king crosses it"),
    ("r1k4r/pp1bbppp/2nppn2/q1p5/2P5/2NPPN2/PPQBBPPP/R1K4R w AHah - 0 1",
     "the king already stands on c1: long castling moves the rook alone, across it"),
    ("2k1r3/pp3ppp/2n5/8/8/2N5/PP3PPP/qRK1R3 w BEe - 0 1",
     "a b1 rook covers c1 from the queen on a1: long castling would leave the king in check"),
    ("rk5r/ppp2ppp/8/8/1b6/8/PPP2PPP/RK5R w AHah - 0 1",
     "short castling crosses e1, which the bishop attacks"),
    ("rr2k3/ppp1pppp/8/3p4/3P4/8/PPP1PPP1/RR2K2R w BHb - 0 1",
     "inner rooks (X-FEN B and b) castle long with an outer rook beside them"),
    ("5k2/pp4pp/8/8/8/8/PP4PP/1K4R1 w G - 0 1",
     "the king lands on its rook's square (g1) and the rook checks from f1"),
    ("2rk3r/pp2pppp/2n5/q1pp4/3P4/2N1P3/PPPQ1PPP/2RK3R w CHch - 0 1",
     "long castling swaps king and rook (d1 and c1)"),
    ("r3k2r/ppp2pp1/8/3p4/3P4/8/PPP2PP1/R4K1R w AHah - 0 1",
     "white's h1 rook is attacked, which does not bar castling with it"),
    ("1r2k1r1/pbppqpb1/1pn2np1/4p2p/4P2P/1PN2NP1/PBPPQPB1/1R2K1R1 b BGbg - 0 1",
     "black to move; both rooks one file in from the corners"),
    ("r5kr/pppbqppp/2n2n2/3pp3/3PP3/2N2N2/PPPBQPPP/R5KR b AHah - 0 1",
     "the king already stands on g8 and castles short by moving the rook alone"),
]

RANDOM_POSITIONS = 12
RANDOM_PLIES = 14


def start_fen(number):
    """The Chess960 start position of the standard numbering, as a Shredder-FEN."""
    rank = [None] * 8
    n, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"
    n, queen = divmod(n, 6)
    free = [f for f in range(8) if rank[f] is None]
    rank[free[queen]] = "Q"
    knights = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
    free = [f for f in range(8) if rank[f] is None]
    for k in knights:
        rank[free[k]] = "N"
    free = [f for f in range(8) if rank[f] is None]
    for f, piece in zip(free, "RKR"):
        rank[f] = piece
    rooks = [f for f in range(8) if rank[f] == "R"]
    files = "".join("abcdefgh"[f] for f in reversed(rooks))
    back = "".join(rank)
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s%s - 0 1" % (back.lower(), back, files.upper(), files)


class Stockfish:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        bufsize=1)
        self.send("uci")
        self.until("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def until(self, prefix):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit("stockfish ended while we waited for " + prefix)
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def divide(self, fen, depth, moves=()):
        """The divide lines ("move: count") and the total."""
        self.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))
        self.send("go perft %d" % depth)
        lines = self.until("Nodes searched:")
        divide = [l for l in lines if ": " in l and not l.startswith("Nodes") and not l.startswith("info")]
        return divide, int(lines[-1].split()[-1])

    def fen(self, fen, moves):
        self.send("position fen %s moves %s" % (fen, " ".join(moves)))
        self.send("d")
        return self.until("Fen:")[-1][len("Fen: "):]

    def quit(self):
        self.send("quit")
        self.process.wait()


def castling_moves(fen, legal):
    """The legal moves of the side to move that take its own rook with its king (castling)."""
    rows, side = fen.split()[0].split("/"), fen.split()[1]
    board = {}
    for r, row in enumerate(rows):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                board["abcdefgh"[f] + str(8 - r)] = c
                f += 1
    king, rook = ("K", "R") if side == "w" else ("k", "r")
    return [m for m in legal if board.get(m[:2]) == king and board.get(m[2:4]) == rook]


def random_positions(engine, count, plies, deal):
    """Positions after random legal moves from random start positions that keep a castling move."""
    found = []
    while len(found) < count:
        start = start_fen(deal.randrange(960))
        moves = []
        for _ in range(plies):
            legal = [l.split(":")[0] for l in engine.divide(start, 1, moves)[0]]
            if not legal:
                break
            moves.append(deal.choice(legal))
        fen = engine.fen(start, moves)
        legal = [l.split(":")[0] for l in engine.divide(fen, 1)[0]]
        if castling_moves(fen, legal):
            found.append(fen)
    return found


def main():
    engine = Stockfish(sys.argv[1] if len(sys.argv) > 1 else "/usr/games/stockfish")

    with open(os.path.join(HERE, "chess960_perft.txt"), "w") as out:
        out.write("# The 960 Chess960 start positions: number, Shredder-FEN, stockfish's perft at depth %d.\n"
                  "# Written by tests/data/chess960_counts.py; do not edit.\n" % DEPTH)
        for number in range(960):
            fen = start_fen(number)
            out.write("%d;%s;%d\n" % (number, fen, engine.divide(fen, DEPTH)[1]))

    deal = random.Random(960)
    positions = [fen for fen, _ in HAND_MADE] + random_positions(engine, RANDOM_POSITIONS, RANDOM_PLIES, deal)
    why = dict(HAND_MADE)
    with open(os.path.join(HERE, "chess960_divide.txt"), "w") as out:
        out.write("# Chess960 middlegame positions with stockfish's divide at depth %d: a line \"fen FEN\"\n"
                  "# (a comment before it says what its castling shows), one \"move: count\" line per\n"
                  "# legal move, then \"counts\" and the perft counts at depths 1 to %d. Written by\n"
                  "# tests/data/chess960_counts.py; do not edit.\n" % (DEPTH, DEPTH))
        for fen in positions:
            divide = engine.divide(fen, DEPTH)[0]
            counts = [engine.divide(fen, depth)[1] for depth in range(1, DEPTH + 1)]
            out.write("\n# %s\n" % why.get(fen, "random legal moves from a random start position"))
            out.write("fen %s\n" % fen)
            for line in divide:
                out.write(line + "\n")
            out.write("counts %s\n" % " ".join(str(c) for c in counts))
    engine.quit()


if __name__ == "__main__":
    main()
