// The web builds through their worker interface under node: the dialogue a GUI has with the
// engine, searches that must hear "stop" while they run, the web build's own Hash limits, a
// personality file handed over by the page, and "quit" ending the worker. Both builds, the
// shared-memory one and the message one, must answer alike.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { Chess } from '../../web/node_modules/chess.js/dist/esm/chess.js';
import { Builds, SourceDir, startEngine } from './support.mjs';

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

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
