// What of the page needs no browser: what it reads out of the engine's lines (the uci reply's
// options, info lines, the `eval` trace, recorded from the native engine in fixtures/), the
// opening names `make wasm` writes, and web/serve.mjs as `make serve` runs it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { describe, test } from 'node:test';

import { Chess } from '../../web/node_modules/chess.js/dist/esm/chess.js';
import { countVariations, explainChange, parseEvalTrace, parseInfo, parseOption } from '../../web/uci.js';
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
