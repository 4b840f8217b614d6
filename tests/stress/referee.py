"""A small chess referee for the protocol stress test: legal moves, making them, FEN in and out.

Written from the rules alone (no engine code), so that it can judge the engine's replies: a
bestmove must be one of legal_moves() of the position the engine was given. Squares are 0..63
with a1 = 0, h1 = 7, a8 = 56; pieces are FEN letters, '.' for an empty square. Moves are
coordinate texts ("e2e4", "e7e8q", castling as the king's move "e1g1").
"""

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

FILES = "abcdefgh"


def square_name(sq):
    return FILES[sq % 8] + str(sq // 8 + 1)


def square_of(name):
    return FILES.index(name[0]) + 8 * (int(name[1]) - 1)


def _targets(steps):
    table = []
    for sq in range(64):
        f, r = sq % 8, sq // 8
        table.append([(f + df) + 8 * (r + dr) for df, dr in steps if 0 <= f + df < 8 and 0 <= r + dr < 8])
    return table


def _rays(directions):
    table = []
    for sq in range(64):
        rays = []
        for df, dr in directions:
            ray, f, r = [], sq % 8 + df, sq // 8 + dr
            while 0 <= f < 8 and 0 <= r < 8:
                ray.append(f + 8 * r)
                f, r = f + df, r + dr
            rays.append(ray)
        table.append(rays)
    return table


KNIGHT = _targets([(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)])
KING = _targets([(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)])
ROOK_RAYS = _rays([(1, 0), (-1, 0), (0, 1), (0, -1)])
BISHOP_RAYS = _rays([(1, 1), (1, -1), (-1, 1), (-1, -1)])


class Board:
    """A position: board, side to move, castling rights, en-passant square (or None)."""

    __slots__ = ("sq", "white", "castling", "ep", "halfmove", "fullmove")

    def __init__(self, fen=START_FEN):
        fields = fen.split()
        self.sq = ["."] * 64
        rank, file = 7, 0
        for c in fields[0]:
            if c == "/":
                rank, file = rank - 1, 0
            elif c.isdigit():
                file += int(c)
            else:
                self.sq[file + 8 * rank] = c
                file += 1
        self.white = fields[1] == "w"
        self.castling = set(fields[2]) - {"-"} if len(fields) > 2 else set()
        self.ep = square_of(fields[3]) if len(fields) > 3 and fields[3] != "-" else None
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 else 1

    def copy(self):
        b = Board.__new__(Board)
        b.sq, b.white, b.castling, b.ep = self.sq[:], self.white, set(self.castling), self.ep
        b.halfmove, b.fullmove = self.halfmove, self.fullmove
        return b

    # Placement and side to move, as the engine echoes its position: "... w - -".
    def placement(self):
        rows = []
        for rank in range(7, -1, -1):
            row, empty = "", 0
            for file in range(8):
                p = self.sq[file + 8 * rank]
                if p == ".":
                    empty += 1
                    continue
                if empty:
                    row, empty = row + str(empty), 0
                row += p
            rows.append(row + (str(empty) if empty else ""))
        return "/".join(rows) + (" w" if self.white else " b")

    def fen(self):
        castling = "".join(c for c in "KQkq" if c in self.castling) or "-"
        ep = square_name(self.ep) if self.ep is not None else "-"
        return "%s %s %s %d %d" % (self.placement(), castling, ep, self.halfmove, self.fullmove)

    def attacked(self, sq, by_white):
        """True when a piece of the given colour attacks sq."""
        s = self.sq
        pawn, knight, bishop, rook, queen, king = "PNBRQK" if by_white else "pnbrqk"
        f = sq % 8
        # A white pawn attacks upwards, so it stands one rank below the square it attacks.
        down = -8 if by_white else 8
        for df in (-1, 1):
            if 0 <= f + df < 8:
                t = sq + down + df
                if 0 <= t < 64 and s[t] == pawn:
                    return True
        for t in KNIGHT[sq]:
            if s[t] == knight:
                return True
        for t in KING[sq]:
            if s[t] == king:
                return True
        for ray in ROOK_RAYS[sq]:
            for t in ray:
                if s[t] != ".":
                    if s[t] == rook or s[t] == queen:
                        return True
                    break
        for ray in BISHOP_RAYS[sq]:
            for t in ray:
                if s[t] != ".":
                    if s[t] == bishop or s[t] == queen:
                        return True
                    break
        return False

    def king_square(self, white):
        return self.sq.index("K" if white else "k")

    def in_check(self):
        return self.attacked(self.king_square(self.white), not self.white)

    def _pseudo_moves(self):
        s, white = self.sq, self.white
        own = str.isupper if white else str.islower
        enemy = str.islower if white else str.isupper
        moves = []
        for sq in range(64):
            p = s[sq]
            if p == "." or not own(p):
                continue
            kind = p.upper()
            if kind == "P":
                step, start, last = (8, 1, 7) if white else (-8, 6, 0)
                t = sq + step
                if 0 <= t < 64 and s[t] == ".":
                    self._add_pawn(moves, sq, t, last)
                    if sq // 8 == start and s[t + step] == ".":
                        moves.append((sq, t + step, ""))
                for df in (-1, 1):
                    if 0 <= sq % 8 + df < 8:
                        t = sq + step + df
                        if (s[t] != "." and enemy(s[t])) or t == self.ep:
                            self._add_pawn(moves, sq, t, last)
            elif kind == "N" or kind == "K":
                for t in (KNIGHT if kind == "N" else KING)[sq]:
                    if s[t] == "." or enemy(s[t]):
                        moves.append((sq, t, ""))
            else:
                rays = (ROOK_RAYS[sq] if kind == "R" else BISHOP_RAYS[sq] if kind == "B"
                        else ROOK_RAYS[sq] + BISHOP_RAYS[sq])
                for ray in rays:
                    for t in ray:
                        if s[t] == ".":
                            moves.append((sq, t, ""))
                        else:
                            if enemy(s[t]):
                                moves.append((sq, t, ""))
                            break
        self._add_castling(moves)
        return moves

    @staticmethod
    def _add_pawn(moves, sq, t, last):
        if t // 8 == last:
            moves.extend((sq, t, promo) for promo in "qrbn")
        else:
            moves.append((sq, t, ""))

    def _add_castling(self, moves):
        s, white = self.sq, self.white
        home = 0 if white else 56
        king, rook = ("K", "R") if white else ("k", "r")
        short, long_ = ("K", "Q") if white else ("k", "q")
        if s[home + 4] != king or self.attacked(home + 4, not white):
            return
        if short in self.castling and s[home + 7] == rook and s[home + 5] == s[home + 6] == ".":
            if not self.attacked(home + 5, not white) and not self.attacked(home + 6, not white):
                moves.append((home + 4, home + 6, ""))
        if long_ in self.castling and s[home] == rook and s[home + 1] == s[home + 2] == s[home + 3] == ".":
            if not self.attacked(home + 3, not white) and not self.attacked(home + 2, not white):
                moves.append((home + 4, home + 2, ""))

    def play(self, move):
        """The position after move (a (from, to, promotion) triple), which must be pseudo-legal."""
        frm, to, promo = move
        b = self.copy()
        s = b.sq
        p = s[frm]
        captured = s[to]
        s[to], s[frm] = p, "."
        kind = p.upper()
        if kind == "P":
            if to == self.ep:
                s[to - 8 if self.white else to + 8] = "."
            if promo:
                s[to] = promo.upper() if self.white else promo
        if kind == "K" and abs(to - frm) == 2:
            if to > frm:
                s[frm + 1], s[frm + 3] = s[frm + 3], "."
            else:
                s[frm - 1], s[frm - 4] = s[frm - 4], "."
        for corner, right in ((0, "Q"), (7, "K"), (56, "q"), (63, "k")):
            if frm == corner or to == corner:
                b.castling.discard(right)
        if frm == 4:
            b.castling -= {"K", "Q"}
        if frm == 60:
            b.castling -= {"k", "q"}
        b.ep = (frm + to) // 2 if kind == "P" and abs(to - frm) == 16 else None
        b.halfmove = 0 if kind == "P" or captured != "." else self.halfmove + 1
        if not self.white:
            b.fullmove += 1
        b.white = not self.white
        return b

    def legal_moves(self):
        """Every legal move as a (text, position after it) pair, in no particular order."""
        result = []
        for move in self._pseudo_moves():
            after = self.play(move)
            if not after.attacked(after.king_square(self.white), after.white):
                result.append((square_name(move[0]) + square_name(move[1]) + move[2], after))
        return result

    def legal_texts(self):
        return {text for text, _ in self.legal_moves()}

    def after_texts(self, texts):
        """The position after the listed moves, or None when one of them is not legal."""
        b = self
        for text in texts:
            nxt = dict(b.legal_moves()).get(text)
            if nxt is None:
                return None
            b = nxt
        return b


def perft(board, depth):
    if depth == 0:
        return 1
    moves = board.legal_moves()
    if depth == 1:
        return len(moves)
    return sum(perft(after, depth - 1) for _, after in moves)


# Published counts; the referee checks itself against them before it judges anything.
PERFT_CASES = [
    (START_FEN, 3, 8902),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486),
]


def self_test():
    for fen, depth, want in PERFT_CASES:
        got = perft(Board(fen), depth)
        if got != want:
            raise AssertionError("referee perft %s depth %d: %d, not %d" % (fen, depth, got, want))
