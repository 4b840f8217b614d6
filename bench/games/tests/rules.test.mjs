// The referee's rules against chess.js 1.4.0, the rules it had before: random games, compared at
// every ply (the legal moves in order, SAN, FEN and how the game ends), and Chess960's numbered
// start positions against the table everyone shares.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Chess } from 'chess.js';
import { Game, chess960Fen, dice, shredderFen } from '../rules.mjs';

const END_ORDER = [
  ['checkmate', (c) => c.isCheckmate()],
  ['stalemate', (c) => c.isStalemate()],
  ['insufficient material', (c) => c.isInsufficientMaterial()],
  ['threefold repetition', (c) => c.isThreefoldRepetition()],
  ['fifty-move rule', (c) => c.isDrawByFiftyMoves()],
];
const chessJsEnding = (c) => (END_ORDER.find(([, holds]) => holds(c)) || [null])[0];

// Random play, quiet moves favoured now and then; each start a few games of at most PLIES plies
// (chess.js takes a millisecond or more a ply). Random games seldom repeat a position three
// times: the scripted lines below hold the repetitions.
function compareRandomGames(startFen, games, plies, roll, endings) {
  for (let g = 0; g < games; g++) {
    const ours = new Game(startFen), theirs = new Chess(startFen);
    for (let ply = 0; ply < plies; ply++) {
      const expected = theirs.moves({ verbose: true });
      const legal = ours.legalMoves();
      assert.deepEqual(legal.map((m) => m.uci), expected.map((m) => m.lan), theirs.fen());
      const ending = ours.ending();
      assert.equal(ending, chessJsEnding(theirs), theirs.fen());
      if (ending) { endings[ending] = (endings[ending] || 0) + 1; break; }
      const quiet = legal.filter((_, i) => !expected[i].captured && expected[i].piece !== 'p');
      const pool = quiet.length && roll() < 0.6 ? quiet : legal;
      const pick = pool[Math.floor(roll() * pool.length)];
      const done = ours.play(pick);
      const want = theirs.move(pick.uci);
      assert.equal(done.san, want.san, want.before);
      assert.equal(done.before, want.before);
      assert.equal(done.after, theirs.fen());
      assert.equal(done.captured, Boolean(want.captured));
    }
  }
}

test('random games end where chess.js ends them, move for move', () => {
  const roll = dice(7), endings = {};
  const starts = [
    // FEN, games, plies: the opening and middlegame for the move lists, SAN and castling; the
    // rest ends in each of the ways a game can end.
    [undefined, 3, 120],
    ['r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1', 3, 40],
    ['rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3', 2, 30],
    ['n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1', 4, 30],
    ['8/8/4k3/8/2R5/8/3K4/8 w - - 80 60', 6, 30],
    ['7k/8/5K2/8/8/8/8/6Q1 w - - 0 1', 12, 20],
    ['8/8/3k4/8/8/2NBK3/8/8 w - - 0 1', 6, 60],
    ['4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1', 8, 40],
    ['k7/8/1Q6/8/8/8/8/1K6 b - - 0 1', 1, 1],
    ['k7/2Q5/8/8/8/8/8/1K6 w - - 0 1', 12, 10],
  ];
  for (const [fen, games, plies] of starts) compareRandomGames(fen, games, plies, roll, endings);
  for (const kind of ['checkmate', 'stalemate', 'insufficient material', 'fifty-move rule']) {
    assert.ok(endings[kind] > 0, `no game ended by ${kind}: ${JSON.stringify(endings)}`);
  }
});

// Lines played as given, the ending compared at every ply: repetitions (one through an
// en-passant square that only chess.js's rule counts, a pawn beside the double step that cannot
// take since it is pinned), and the fifty-move rule against a mate on the hundredth half-move.
test('scripted repetitions and the fifty-move count end where chess.js ends them', () => {
  const lines = [
    [undefined, 'g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8', 'threefold repetition'],
    ['4k3/8/8/8/1p6/8/P1P5/4K3 w - - 0 1', 'a2a4 e8d8 e1d1 d8e8 d1e1 e8d8 e1d1 d8e8 d1e1', null],
    ['4k3/8/8/8/1p6/8/P1P5/4K3 w - - 0 1', 'a2a4 e8d8 e1d1 d8e8 d1e1 e8d8 e1d1 d8e8 d1e1 e8d8', 'threefold repetition'],
    ['8/8/8/8/k2p3R/8/4P3/4K3 w - - 0 1', 'e2e4 a4a3 e1d1 a3a4 d1e1 a4a3 e1d1 a3a4 d1e1', null],
    ['7k/8/5K2/8/8/8/8/6Q1 w - - 98 80', 'g1g2 h8h7', 'fifty-move rule'],
    ['7k/8/6K1/8/8/8/Q7/8 w - - 99 80', 'a2a8', 'checkmate'],
  ];
  for (const [fen, moves, last] of lines) {
    const ours = new Game(fen), theirs = new Chess(fen);
    for (const uci of moves.split(' ')) {
      assert.equal(ours.ending(), null, `${moves}: over before ${uci}`);
      ours.play(ours.find(uci));
      theirs.move(uci);
      assert.equal(ours.ending(), chessJsEnding(theirs), `${moves} at ${uci}`);
    }
    assert.equal(ours.ending(), last, moves);
  }
});

test('Chess960 start positions by number', () => {
  const known = {
    0: 'bbqnnrkr', 1: 'bqnbnrkr', 518: 'rnbqkbnr', 959: 'rkrnnqbb',
  };
  for (const [n, rank] of Object.entries(known)) {
    assert.equal(chess960Fen(+n).split(' ')[0], `${rank}/pppppppp/8/8/8/8/PPPPPPPP/${rank.toUpperCase()}`, `#${n}`);
  }
  const all = new Set(Array.from({ length: 960 }, (_, n) => chess960Fen(n)));
  assert.equal(all.size, 960);
  assert.throws(() => chess960Fen(960));
});

test('Chess960 castling is king takes own rook, and the rook may stand beside the king', () => {
  const game = new Game('1r4kr/8/8/8/8/8/8/1RK4R w KQkq - 0 1', { chess960: true });
  const castles = game.legalMoves().filter((m) => m.move.to === 1 || m.move.to === 7).map((m) => m.uci);
  assert.deepEqual(castles.sort(), ['c1b1', 'c1h1']);
  const done = game.play(game.find('c1b1'));
  assert.equal(done.san, 'O-O-O');
  assert.equal(done.after.split(' ')[0], '1r4kr/8/8/8/8/8/8/2KR3R');
  assert.equal(new Game(chess960Fen(518), { chess960: true }).find('e1g1'), null);
});

test('Chess960 positions go to the engines with the rooks\' files as castling letters', () => {
  const cases = [
    ['brnqkbrn/pppppppp/8/8/8/8/PPPPPPPP/BRNQKBRN w KQkq - 0 1', 'GBgb'],
    [chess960Fen(518), 'HAha'],
    ['1r4kr/8/8/8/8/8/8/1RK4R b Kq - 3 20', 'Hb'],
    ['r1k1r3/8/8/8/8/8/8/RR1K1R2 w FBe - 0 1', 'FBe'],
    ['4k3/8/8/8/8/8/8/4K3 w - - 0 1', '-'],
  ];
  for (const [fen, letters] of cases) {
    const sent = shredderFen(fen).split(' ');
    assert.equal(sent[2], letters, fen);
    assert.deepEqual([...sent.slice(0, 2), ...sent.slice(3)], [...fen.split(' ').slice(0, 2), ...fen.split(' ').slice(3)]);
  }
});
