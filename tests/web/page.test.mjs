// What of the page needs no browser: what it reads out of the engine's lines (the uci reply's
// options, info lines, the `eval` trace, recorded from the native engine in fixtures/), its
// Chess960 games (web/chess960.js over chessops, against stockfish's counts in tests/data/), the
// opening names `make wasm` writes, and web/serve.mjs as `make serve` runs it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { describe, test } from 'node:test';

import { Chess } from '../../web/node_modules/chess.js/dist/esm/chess.js';
import { countVariations, explainChange, parseEvalTrace, parseInfo, parseOption } from '../../web/uci.js';
import { chess960Game, isChess960Pgn, startFen, startNumberOf, variantOfFen } from '../../web/chess960.js';
import * as chess from '../../web/node_modules/chessops/dist/esm/chess.js';
import * as fen from '../../web/node_modules/chessops/dist/esm/fen.js';
import * as pgn from '../../web/node_modules/chessops/dist/esm/pgn.js';
import * as san from '../../web/node_modules/chessops/dist/esm/san.js';
import * as util from '../../web/node_modules/chessops/dist/esm/util.js';
import { BuildDir, SourceDir } from './support.mjs';

const fixture = name => readFileSync(path.join(SourceDir, 'tests/web/fixtures', name), 'utf8').split('\n');

describe('what the page reads from the engine', () => {
  test('uci options: spins, checks and the combo the personality menu is made from', () => {
    const cases = [
      ['option name Threads type spin default 1 min 1 max 4', { name: 'Threads', type: 'spin', default: '1', min: 1, max: 4, vars: [] }],
      ['option name Use NNUE type check default false', { name: 'Use NNUE', type: 'check', default: 'false', vars: [] }],
      ['option name Personality type combo default builtin var builtin var tuned var strong',
        { name: 'Personality', type: 'combo', default: 'builtin', vars: ['builtin', 'tuned', 'strong'] }],
      ['option name personalityFile type string default <empty>', { name: 'personalityFile', type: 'string', default: '<empty>', vars: [] }],
      ['option name Clear Hash type button', { name: 'Clear Hash', type: 'button', vars: [] }],
      ['id name Ostrel 0.1', null],
    ];
    for (const [line, expected] of cases) assert.deepEqual(parseOption(line), expected, line);
  });

  test('info lines: scores, bounds, lines; strings and bare depths carry no line', () => {
    const mate = parseInfo('info depth 17 multipv 2 time 1137 nodes 9681822 score mate -3 nps 8516965 pv a1a8 g8f8');
    assert.deepEqual(mate, { multipv: 2, depth: 17, time: 1137, nodes: 9681822, mate: -3, nps: 8516965, pv: ['a1a8', 'g8f8'] });
    assert.equal(parseInfo('info depth 9 score cp 31 lowerbound nodes 10 pv e2e4').bound, 'lowerbound');
    assert.equal(parseInfo('info string Threads set to 2'), null);
    assert.equal(parseInfo('info depth 4').pv, undefined);
    assert.equal(parseInfo('bestmove e2e4'), null);
  });

  test('the eval trace: its term rows add up to its Total row, blended at the phase it prints', () => {
    for (const name of ['eval-najdorf.txt', 'eval-rook-ending.txt']) {
      const lines = fixture(name);
      const trace = parseEvalTrace(lines);
      const [, mgTotal, egTotal] = lines.find(l => l.startsWith('Total')).match(/(-?\d+)\s+(-?\d+)\s*$/);
      assert.equal(trace.terms.length, 12, name);
      assert.equal(trace.terms.reduce((sum, t) => sum + t.mg, 0), Number(mgTotal), name);
      assert.equal(trace.terms.reduce((sum, t) => sum + t.eg, 0), Number(egTotal), name);
      const blended = trace.terms.reduce((sum, t) => sum + t.cp, 0);
      const phase = trace.phase;
      assert.ok(Math.abs(blended - (Number(mgTotal) * phase + Number(egTotal) * (24 - phase)) / 24 / 10) < 0.1, name);
      assert.equal(trace.evaluation, Number(lines.find(l => l.startsWith('Evaluation:')).split(' ')[1]));
    }
    const ending = parseEvalTrace(fixture('eval-rook-ending.txt'));
    assert.deepEqual([ending.phase, ending.sideToMove, ending.network], [4, 'w', 35]);
    // The tempo, 90 mg and 20 eg, blended at phase 4 as the trace's own Tempo line does (+ 32).
    assert.equal(ending.tempo.cp, 3.2);
    assert.equal(parseEvalTrace(fixture('eval-najdorf.txt')).tempo.cp, -9);
    // Mobility: 81 mg and 162 eg at phase 4 of 24 is (81 x 4 + 162 x 20) / 24 tenths.
    assert.equal(ending.terms.find(t => t.name === 'Mobility').cp, 14.9);
    assert.equal(parseEvalTrace(fixture('eval-najdorf.txt')).network, null);
  });

  test('an explanation gives each term\'s change from the mover\'s side, largest first', () => {
    const before = { terms: [{ name: 'Mobility', cp: 10 }, { name: 'King safety', cp: -5 }, { name: 'Outposts', cp: 0 }] };
    const after = { terms: [{ name: 'Mobility', cp: 4 }, { name: 'King safety', cp: 20 }, { name: 'Outposts', cp: 0 }] };
    assert.deepEqual(explainChange(before, after, 'w').map(t => [t.name, t.change]), [['King safety', 25], ['Mobility', -6], ['Outposts', 0]]);
    assert.deepEqual(explainChange(before, after, 'b').map(t => [t.name, t.change]), [['King safety', -25], ['Mobility', 6], ['Outposts', 0]]);
    // The tempo, whatever its size, comes after the terms.
    const tempo = side => ({ name: 'Tempo (the side to move)', cp: side === 'w' ? 9 : -9 });
    const moved = explainChange({ ...before, tempo: tempo('w') }, { ...after, tempo: tempo('b') }, 'w');
    assert.deepEqual(moved.map(t => [t.name, t.change]).at(-1), ['Tempo (the side to move)', -18]);
    assert.equal(moved[0].name, 'King safety');
  });

  test('variations in a PGN are counted, brackets inside comments are not', () => {
    const cases = [
      ['1. e4 e5 2. Nf3 *', 0],
      ['1. e4 (1. d4 d5 (1... Nf6)) e5 (1... c5) *', 2],
      ['1. e4 {a (bracket) in a comment} e5 ; and (one) here\n2. Nf3 *', 0],
    ];
    for (const [pgn, count] of cases) assert.equal(countVariations(pgn), count, pgn);
  });
});

describe('Chess960 games on the page', () => {
  const Game960 = chess960Game({ chess, fen, san, util });
  const data = name => readFileSync(path.join(SourceDir, 'tests/data', name), 'utf8').split('\n');

  test('the start positions by their standard numbers, and each read back to its number', () => {
    const table = data('chess960_perft.txt').filter(line => /^\d/.test(line)).map(line => line.split(';'));
    assert.equal(table.length, 960);
    for (const [number, shredder] of table) {
      assert.equal(startFen(Number(number)).split(' ')[0], shredder.split(' ')[0], number);
      // Read from the table's Shredder-FEN, written back as X-FEN, found by its number.
      assert.equal(startNumberOf(new Game960(shredder).fen()), Number(number), number);
    }
    assert.equal(startFen(518), new Chess().fen());
    for (const wrong of [-1, 960, 1.5]) assert.throws(() => startFen(wrong), RangeError);
    assert.equal(startNumberOf('rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1'), null);
  });

  test('which FENs the Chess960 rules read, and which stay chess.js\'s', () => {
    const cases = [
      ['bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9', 'chess960'],  // Shredder-FEN
      ['rr2k3/ppp1pppp/8/3p4/3P4/8/PPP1PPP1/RR2K2R w KBb - 0 1', 'chess960'],  // X-FEN's inner rook
      ['bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9', 'chess960'],  // king off e1
      ['1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1', 'chess960'],  // rooks off the corners
      ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1', 'chess960'],  // the usual start, Shredder-FEN
      [new Chess().fen(), 'standard'],
      ['r3k2r/8/8/8/8/8/8/R3K2R b Kq - 3 20', 'standard'],
      ['bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w - - 2 9', 'standard'],  // no castling: the same game
      ['4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1', 'standard'],  // letters with no rook: as chess.js always read them
      ['this is no FEN', 'standard'],  // chess.js says what is wrong, as before
    ];
    for (const [text, variant] of cases) assert.equal(variantOfFen(text), variant, text);
    assert.ok(isChess960Pgn('[Event "?"]\n[Variant "Chess960"]\n\n1. e4 *'));
    assert.ok(isChess960Pgn('[Variant "fischerandom"]\n*'));
    assert.ok(!isChess960Pgn('[Event "Chess960 club"]\n[Variant "Standard"]\n*'));
  });

  // The divide table's moves are stockfish's, castling written king takes rook: the game must
  // offer exactly those (chessground's squares read as moves), and count the same positions two
  // plies deep.
  test('the moves of each divide position are stockfish\'s, and so are its counts two plies deep', () => {
    const positions = [];
    for (const line of data('chess960_divide.txt')) {
      if (line.startsWith('fen ')) positions.push({ fen: line.slice(4), moves: [], counts: null });
      else if (/^[a-h][1-8][a-h][1-8][qrbn]?: \d+$/.test(line)) positions.at(-1).moves.push(line.split(':')[0]);
      else if (line.startsWith('counts')) positions.at(-1).counts = line.split(/\s+/).slice(1).map(Number);
    }
    assert.equal(positions.length, 24);
    const movesOf = game => {
      const moves = new Set();
      for (const [from, squares] of game.dests()) {
        for (const to of squares) {
          const promotes = game.get(from).type === 'p' && /[18]$/.test(to);
          for (const promotion of promotes ? ['q', 'r', 'b', 'n'] : [undefined]) {
            moves.add(game.move({ from, to, promotion }).lan);
            game.undo();
          }
        }
      }
      return moves;
    };
    for (const { fen: text, moves, counts } of positions) {
      const game = new Game960(text);
      assert.deepEqual([...movesOf(game)].sort(), [...moves].sort(), text);
      let leaves = 0;
      for (const uci of moves) {
        game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
        leaves += movesOf(game).size;
        game.undo();
      }
      assert.deepEqual([moves.length, leaves], counts.slice(0, 2), text);
      assert.equal(game.fen(), new Game960(text).fen(), 'undo left the game changed');
    }
  });

  test('castling by the king\'s own square only where no plain step could mean it', () => {
    // White: king d1, rooks a1 and h1. Black: king b8, rooks a8 and h8.
    const game = new Game960('rk5r/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w HAha - 0 1');
    const cases = [
      ['d1', 'g1', 'O-O', 'R4RK1'],  // three files: castling
      ['d1', 'h1', 'O-O', 'R4RK1'],  // onto the rook
      ['d1', 'a1', 'O-O-O', '2KR3R'],
      ['d1', 'c1', 'Kc1', 'R1K4R'],  // one file: the king's step, though castling ends there too
      ['d1', 'f1', null],  // two files, but not where castling takes it
      ['d1', 'b1', null],
    ];
    for (const [from, to, sanText, rank] of cases) {
      if (!sanText) {
        assert.throws(() => game.move({ from, to }), /Invalid move/, `${from}${to}`);
        continue;
      }
      const move = game.move({ from, to });
      assert.deepEqual([move.san, game.fen().split(/[/ ]/)[7], move.captured], [sanText, rank, undefined], `${from}${to}`);
      game.undo();
    }
    const dests = game.dests().get('d1').sort();
    assert.deepEqual(dests, ['a1', 'c1', 'e1', 'g1', 'h1']);
    // Black, and an inner rook of X-FEN: b8 takes the a8 rook to castle long, and the king's
    // square c8 is one file away, a plain step.
    game.move({ from: 'e2', to: 'e4' });
    assert.equal(game.move({ from: 'b8', to: 'a8' }).san, 'O-O-O');
    assert.equal(game.fen().split(' ')[0].split('/')[0], '2kr3r');
  });

  test('a Chess960 PGN: its three tags, read back by chessops\'s own reader and by the page\'s', () => {
    // A game of random legal moves (the same each run) from start position 0.
    const game = new Game960(startFen(0));
    let deal = 7;
    for (let ply = 0; ply < 60 && !game.isGameOver(); ply++) {
      const moves = [...game.dests()].flatMap(([from, squares]) => squares.map(to => ({ from, to, promotion: 'q' })));
      deal = (deal * 1103515245 + 12345) % 2 ** 31;
      game.move(moves[deal % moves.length]);
    }
    game.setHeader('White', 'You');
    const text = game.pgn();
    assert.match(text, /^\[Event "\?"\]\n(\[\w+ "[^"]*"\]\n){6}\[Variant "Chess960"\]\n\[SetUp "1"\]\n\[FEN "bbqnnrkr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/BBQNNRKR w KQkq - 0 1"\]\n\n1\. /);
    const [read] = pgn.parsePgn(text);
    const position = pgn.startingPosition(read.headers).unwrap();
    for (const node of read.moves.mainline()) position.play(san.parseSan(position, node.san));
    assert.equal(fen.makeFen(position.toSetup()), game.fen());
    assert.equal(read.headers.get('White'), 'You');

    const again = new Game960();
    again.loadPgn(text);
    assert.deepEqual(again.history({ verbose: true }), game.history({ verbose: true }));
    assert.equal(again.pgn(), text);

    // What people paste: comments (kept), variations, glyphs, NAGs, 0-0 and a result.
    again.loadPgn(`[Variant "Chess960"]\n[FEN "${startFen(3)}"]\n\n{from 3} 1. d4 {a start} (1. e4 e5 (1... c5)) 1... d5!? $1 `
      + '2. Nd3 ; the knight\nNd6 3. 0-0 1-0');
    assert.deepEqual(again.history(), ['d4', 'd5', 'Nd3', 'Nd6', 'O-O']);
    assert.deepEqual(again.getComments().map(c => c.comment), ['from 3', 'a start', 'the knight']);
    assert.equal(again.getHeaders().Result, '1-0');
    assert.equal(again.fen().split(' ')[0].split('/')[7], 'BQ1NRRKB');  // the king f1 and the rook g1 changed places
    const before = again.pgn();
    assert.throws(() => again.loadPgn(`[FEN "${startFen(3)}"]\n\n1. e4 e5 2. Ke2 Kf7 *`), /Invalid move in PGN: Kf7/);
    assert.throws(() => again.loadPgn('1. e4 *'), /FEN tag/);
    assert.equal(again.pgn(), before, 'a PGN refused changed the game');
  });
});

describe('the opening names make wasm writes', () => {
  test('positions get their names, by any order of moves, and every row is a legal position', () => {
    const text = readFileSync(path.join(BuildDir, 'site/lib/openings.tsv'), 'utf8');
    const table = new Map(text.trim().split('\n').map(row => {
      const [key, eco, name] = row.split('\t');
      return [key, `${eco} ${name}`];
    }));
    assert.ok(table.size > 1500, `${table.size} rows`);
    const nameAfter = sans => {
      const game = new Chess();
      for (const san of sans) game.move(san);
      return table.get(game.fen().split(' ').slice(0, 3).join(' '));
    };
    assert.match(nameAfter(['e4', 'c5']), /^B20 Sicilian/);
    assert.match(nameAfter(['e4', 'c5', 'Nf3', 'd6', 'd4', 'cxd4', 'Nxd4', 'Nf6', 'Nc3', 'a6']), /^B90 Sicilian.*Najdorf/);
    // The Queen's Gambit Declined by two orders of moves.
    assert.equal(nameAfter(['d4', 'd5', 'c4', 'e6', 'Nc3']), nameAfter(['c4', 'e6', 'Nc3', 'd5', 'd4']));
    assert.match(nameAfter(['d4', 'd5', 'c4', 'e6', 'Nc3']), /^D31 QGD/);
    for (const key of table.keys()) new Chess(`${key} - 0 1`);
  });
});

describe('web/serve.mjs', () => {
  const run = (...args) => new Promise(resolve => {
    const child = spawn(process.execPath, [path.join(SourceDir, 'web/serve.mjs'), path.join(BuildDir, 'site'), ...args]);
    let out = '', err = '';
    child.stdout.on('data', chunk => {
      out += chunk;
      if (out.includes('serving')) resolve({ child, out, err });
    });
    child.stderr.on('data', chunk => { err += chunk; });
    child.on('exit', status => resolve({ status, out, err }));
  });

  test('a second server on a taken port says so in a line, without a stack trace', async () => {
    const port = await new Promise(resolve => {
      const probe = createServer().listen(0, '127.0.0.1', () => {
        const { port: free } = probe.address();
        probe.close(() => resolve(free));
      });
    });
    const first = await run('--port', String(port));
    assert.ok(first.child, first.err);
    const second = await run('--port', String(port));
    first.child.kill();
    assert.equal(second.status, 1);
    assert.match(second.err, new RegExp(`port ${port} is already in use`));
    assert.doesNotMatch(second.err, /^\s+at /m);
    assert.equal(second.err.trim().split('\n').length, 1, second.err);
  });
});
