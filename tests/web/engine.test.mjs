// The web builds through their worker interface under node: the dialogue a GUI has with the
// engine, searches that must hear "stop" while they run, the web build's own Hash limits, Chess960,
// a personality file handed over by the page, and "quit" ending the worker. The three builds, the
// shared-memory one, the message one and the threaded one, must answer alike; the threaded one
// does so at several threads too, searches node for node as the one-thread builds do at one
// thread, and the bench built as it is gives the native signatures; with the built-in network on,
// the three search alike, and so they do under the strong personality, whose bench signature the
// web benches give too.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { Chess } from '../../web/node_modules/chess.js/dist/esm/chess.js';
import { BuildDir, Builds, SourceDir, startEngine } from './support.mjs';

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const sourceNumber = (file, pattern) => Number(pattern.exec(readFileSync(path.join(SourceDir, file), 'utf8'))[1]);
const Signature = sourceNumber('src/search/bench.h', /\bBenchSignature = (\d+)/);
const NetworkSignature = sourceNumber('src/search/bench.h', /NetworkBenchSignature = (\d+)/);
const StrongSignature = sourceNumber('src/search/bench.h', /StrongBenchSignature = (\d+)/);
const ThreadPool = sourceNumber('src/search/tt.h', /WebThreadPool = (\d+)/);

// A bestmove line's move, checked against the rules in the position given by FEN and moves.
function assertLegalReply(line, moves = []) {
  const game = new Chess();
  for (const move of moves) game.move(move);
  const match = /^bestmove (\S+)/.exec(line);
  assert.ok(match, line);
  const uci = match[1];
  const legal = game.moves({ verbose: true }).map(m => m.from + m.to + (m.promotion || ''));
  assert.ok(legal.includes(uci), `${uci} is no legal move after ${moves.join(' ') || 'the start'}`);
}

for (const build of Builds) {
  describe(build, () => {
    test('uci, isready, a fixed-depth search, and the web build\'s Hash limits', async () => {
      const { engine, lines } = await startEngine(build);
      engine.send('uci');
      await lines.waitFor(/^uciok$/);
      assert.ok(lines.all.includes('option name Hash type spin default 16 min 0 max 1024'), lines.all.join('\n'));
      engine.send('isready');
      await lines.waitFor(/^readyok$/);

      const moves = ['e2e4', 'c7c5', 'g1f3'];
      let mark = lines.mark();
      engine.send(`position startpos moves ${moves.join(' ')}`);
      engine.send('go depth 10');
      assertLegalReply(await lines.waitFor(/^bestmove /, { from: mark, timeoutMs: 120000 }), moves);
      assert.ok(lines.all.slice(mark).some(l => /^info depth 10 .* pv /.test(l)));

      // Above the web maximum the size is held to it; the table is taken at once, as natively.
      mark = lines.mark();
      engine.send('setoption name Hash value 4000');
      assert.equal(await lines.waitFor(/Hash table/, { from: mark }), 'info string Hash table size is now 1024 meg');
      engine.send('quit');
      assert.equal(await engine.exited, 0);
    });

    test('a clock search and an infinite one both end at "stop", "isready" is heard meanwhile, the end of input ends it', async () => {
      const { engine, lines } = await startEngine(build);
      engine.send('position startpos');
      let mark = lines.mark();
      engine.send('go wtime 600000 btime 600000');
      await lines.waitFor(/^info depth 5 /, { from: mark });
      engine.send('isready');
      await lines.waitFor(/^readyok$/, { from: mark, timeoutMs: 2000 });
      const sent = performance.now();
      engine.send('stop');
      assertLegalReply(await lines.waitFor(/^bestmove /, { from: mark, timeoutMs: 2000 }));
      assert.ok(performance.now() - sent < 2000);

      mark = lines.mark();
      engine.send('go infinite');
      await lines.waitFor(/^info depth 3 /, { from: mark });
      await sleep(1500);
      assert.ok(!lines.all.slice(mark).some(l => l.startsWith('bestmove')), 'an infinite search answered unasked');
      engine.send('stop');
      assertLegalReply(await lines.waitFor(/^bestmove /, { from: mark, timeoutMs: 2000 }));
      // The end of input ends an idle engine as "quit" does.
      engine.end();
      assert.equal(await engine.exited, 0);
    });

    // The first middlegame position of the Chess960 perft table (stockfish's counts): its count
    // at depth 3, and its castling (f1g1: king and rook change places) written and read.
    test('Chess960: perft against stockfish\'s counts, castling read and written king takes own rook', async () => {
      const table = readFileSync(path.join(SourceDir, 'tests/data/chess960_divide.txt'), 'utf8').split('\n');
      const fen = table.find(l => l.startsWith('fen ')).slice(4);
      const counts = table.find(l => l.startsWith('counts ')).split(' ').slice(1).map(Number);
      const { engine, lines } = await startEngine(build);
      let mark = lines.mark();
      engine.send('setoption name UCI_Chess960 value true');
      engine.send(`position fen ${fen}`);
      engine.send('go perft 3');
      assert.equal(await lines.waitFor(/^Nodes searched/, { from: mark }), `Nodes searched: ${counts[2]}`);
      assert.ok(lines.all.slice(mark).some(l => /^f1g1: \d+$/.test(l)), 'no castling f1g1 in the divide');

      mark = lines.mark();
      engine.send(`position fen ${fen} moves f1g1 f8g8`);
      engine.send('go perft 1');
      await lines.waitFor(/^Nodes searched/, { from: mark });
      assert.ok(lines.all.slice(mark).includes('info string fen = r4rk1/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R4RK1 w - -'));
      engine.send('quit');
      assert.equal(await engine.exited, 0);
    });

    test('a personality file from the page, and "quit" ending the worker', async () => {
      const { engine, lines, workerExit } = await startEngine(build);
      // A file that names two parameters: what the engine counts shows that its bytes arrived.
      engine.writeFile('/two.txt', new TextEncoder().encode('# two values\npval 900 1150\npassed 20 30\n'));
      const mark = lines.mark();
      engine.send('setoption name personalityFile value /two.txt');
      assert.equal(await lines.waitFor(/parameters changed/, { from: mark }), 'info string 2 parameters changed out of 45 total');
      // The complete example set, the size of a file a user picks.
      engine.writeFile('/pawn-lover.txt', readFileSync(path.join(SourceDir, 'personalities/pawn-lover.txt')));
      engine.send('setoption name personalityFile value /pawn-lover.txt');
      await lines.waitFor(/^info string 45 parameters changed/, { from: mark });
      engine.send('setoption name personalityFile value /no-such-file.txt');
      await lines.waitFor(/no-such-file/, { from: mark });
      engine.send('quit');
      assert.equal(await engine.exited, 0);
      assert.equal(await workerExit, 0);
    });
  });
}

// The lines of one search to a depth from a fresh engine: its info lines with a principal
// variation, and its bestmove.
async function depthSearch(build, threads, fen, depth, { network = false, personality = null } = {}) {
  const { engine, lines } = await startEngine(build);
  if (threads > 1) {
    engine.send(`setoption name Threads value ${threads}`);
    await lines.waitFor(/^info string Threads set to/);
  }
  if (network) engine.send('setoption name Use NNUE value true');
  if (personality) engine.send(`setoption name Personality value ${personality}`);
  engine.send(`position fen ${fen}`);
  engine.send(`go depth ${depth}`);
  await lines.waitFor(/^bestmove /, { timeoutMs: 120000 });
  engine.send('quit');
  assert.equal(await engine.exited, 0);
  return lines.all.filter(line => / pv /.test(line) || line.startsWith('bestmove'));
}

describe('ostrel-threads at several threads', () => {
  // As many as the pool holds, where the machine has the cores for them.
  const counts = [1, 2, ...(ThreadPool >= 4 ? [4] : [])];

  test('the Threads option goes as far as the thread pool, and is held to it', async () => {
    const { engine, lines } = await startEngine('ostrel-threads');
    engine.send('uci');
    await lines.waitFor(/^uciok$/);
    assert.ok(lines.all.includes(`option name Threads type spin default 1 min 1 max ${ThreadPool}`), lines.all.join('\n'));
    engine.send(`setoption name Threads value ${ThreadPool + 1}`);
    assert.equal(await lines.waitFor(/^info string Threads/), `info string Threads set to ${ThreadPool}`);
    // Every thread of the pool searches: a search that needs all of them ends as it should.
    engine.send('position startpos');
    engine.send('go depth 8');
    assertLegalReply(await lines.waitFor(/^bestmove /, { timeoutMs: 120000 }));
    engine.send('quit');
    assert.equal(await engine.exited, 0);
  });

  for (const threads of counts) {
    test(`${threads} thread${threads > 1 ? 's' : ''}: go depth, a clock search and an infinite one ended by stop, quit`, async () => {
      const { engine, lines, workerExit } = await startEngine('ostrel-threads');
      engine.send(`setoption name Threads value ${threads}`);
      await lines.waitFor(/^info string Threads set to/);
      engine.send('isready');
      await lines.waitFor(/^readyok$/);

      const moves = ['d2d4', 'g8f6', 'c2c4'];
      let mark = lines.mark();
      engine.send(`position startpos moves ${moves.join(' ')}`);
      engine.send('go depth 10');
      assertLegalReply(await lines.waitFor(/^bestmove /, { from: mark, timeoutMs: 120000 }), moves);
      // The lines of the search thread come out in the order it wrote them.
      const depths = lines.all.slice(mark).filter(l => / pv /.test(l)).map(l => Number(/^info depth (\d+)/.exec(l)[1]));
      assert.deepEqual(depths, [...depths].sort((a, b) => a - b));
      assert.equal(depths.at(-1), 10);

      mark = lines.mark();
      engine.send('position startpos');
      engine.send('go wtime 600000 btime 600000');
      await lines.waitFor(/^info depth 5 /, { from: mark });
      engine.send('isready');
      await lines.waitFor(/^readyok$/, { from: mark, timeoutMs: 2000 });
      engine.send('stop');
      assertLegalReply(await lines.waitFor(/^bestmove /, { from: mark, timeoutMs: 2000 }));

      mark = lines.mark();
      engine.send('go infinite');
      await lines.waitFor(/^info depth 3 /, { from: mark });
      await sleep(1000);
      assert.ok(!lines.all.slice(mark).some(l => l.startsWith('bestmove')), 'an infinite search answered unasked');
      engine.send('stop');
      assertLegalReply(await lines.waitFor(/^bestmove /, { from: mark, timeoutMs: 2000 }));

      // "quit" during a search: the search ends without a word, and so does the worker.
      mark = lines.mark();
      engine.send('go infinite');
      await lines.waitFor(/^info depth 3 /, { from: mark });
      engine.send('quit');
      assert.equal(await engine.exited, 0);
      assert.equal(await workerExit, 0);
      assert.ok(!lines.all.slice(mark).some(l => l.startsWith('bestmove')), 'a bestmove after quit');
    });
  }

  test('go and stop 200 times at random moments, every thread of the pool: one bestmove each, none lost', async () => {
    const { engine, lines } = await startEngine('ostrel-threads');
    engine.send(`setoption name Threads value ${ThreadPool}`);
    engine.send('position startpos moves e2e4');
    const cycles = 200;
    for (let i = 0; i < cycles; i++) {
      const mark = lines.mark();
      engine.send(i % 3 ? 'go infinite' : 'go movetime 5');
      await sleep(Math.random() * 6);
      engine.send('stop');
      if (i % 7 === 0) engine.send('isready');
      assertLegalReply(await lines.waitFor(/^bestmove /, { from: mark, timeoutMs: 5000 }), ['e2e4']);
      if (i % 7 === 0) await lines.waitFor(/^readyok$/, { from: mark, timeoutMs: 5000 });
    }
    const mark = lines.mark();
    engine.send('isready');
    await lines.waitFor(/^readyok$/, { from: mark });
    assert.equal(lines.all.filter(l => l.startsWith('bestmove')).length, cycles);
    engine.send('quit');
    assert.equal(await engine.exited, 0);
  });

  test('at one thread it searches node for node as its one-thread twin', async () => {
    const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
    const plain = await depthSearch('ostrel', 1, fen, 9);
    assert.ok(plain.length > 9, plain.join('\n'));
    assert.deepEqual((await depthSearch('ostrel-threads', 1, fen, 9)).map(l => l.replace(/ time \d+| nps \d+/g, '')),
                     plain.map(l => l.replace(/ time \d+| nps \d+/g, '')));
  });

  test('the bench built with threads, and the one-thread bench, give the native signatures in node (the network\'s and the strong personality\'s too)', () => {
    for (const bench of ['bench.js', 'bench-threads.js']) {
      for (const [args, signature] of [[[], Signature], [['--network'], NetworkSignature],
                                       [['--personality', 'strong'], StrongSignature]]) {
        const text = execFileSync('node', ['--no-experimental-fetch', path.join(BuildDir, bench), ...args],
                                  { encoding: 'utf8' });
        assert.match(text, new RegExp(`^Nodes searched: ${signature}$`, 'm'),
                     `${bench} ${args.join(' ')}:\n${text.slice(-200)}`);
      }
    }
  });
});

describe('the built-in network in every web build', () => {
  test('each build searches with it node for node as the others do', async () => {
    const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
    const strip = found => found.map(l => l.replace(/ time \d+| nps \d+/g, ''));
    const plain = await depthSearch(Builds[0], 1, fen, 8);
    const first = await depthSearch(Builds[0], 1, fen, 8, { network: true });
    assert.ok(first.length > 8, first.join('\n'));
    assert.notDeepEqual(strip(first), strip(plain), 'the network changes the search');
    for (const build of Builds.slice(1))
      assert.deepEqual(strip(await depthSearch(build, 1, fen, 8, { network: true })), strip(first), build);
  });
});

describe('the strong personality in every web build', () => {
  test('each build searches with it node for node as the others do', async () => {
    const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1';
    const strip = found => found.map(l => l.replace(/ time \d+| nps \d+/g, ''));
    const first = await depthSearch(Builds[0], 1, fen, 9, { personality: 'strong' });
    assert.ok(first.length > 9, first.join('\n'));
    for (const build of Builds.slice(1))
      assert.deepEqual(strip(await depthSearch(build, 1, fen, 9, { personality: 'strong' })), strip(first), build);
  });
});
