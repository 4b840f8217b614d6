// The referee run as the scripts run it, against the fake engines of fake-engine.mjs: results and
// their endings, each kind of forfeit, castling in both notations, the PGN it writes (read back
// with the rules), the sequential test's stop, and the openings with random plies.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { pgnStart, readPgn } from '../rules.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const referee = join(here, '..', 'match.mjs');
const fake = (mode) => `node ${join(here, 'fake-engine.mjs')} ${mode}`;
const dir = mkdtempSync(join(tmpdir(), 'referee-test-'));
after(() => rmSync(dir, { recursive: true, force: true }));

// Runs match.mjs with ARGS; its status, standard output, and the JSON and PGN it wrote.
function match(name, args) {
  const json = join(dir, `${name}.json`), pgn = join(dir, `${name}.pgn`), log = join(dir, `${name}.log`);
  const run = spawnSync('node', [referee, ...args, '--json', json, '--pgn', pgn, '--log', log], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr + run.stdout);
  return { out: run.stdout, data: JSON.parse(readFileSync(json, 'utf8')), pgn: readPgn(readFileSync(pgn, 'utf8')),
    log: readFileSync(log, 'utf8') };
}

// Every game of the PGN replays legally from its start and ends as its Result and last comment say.
function replay(games) {
  for (const { headers, moves } of games) {
    const game = pgnStart(headers);
    for (const { san } of moves) {
      assert.equal(game.ending(), null, `${headers.get('Round')}: played on after the end`);
      const legal = game.findSan(san);
      assert.ok(legal, `${headers.get('Round')}: ${san} is not legal in ${game.fen()}`);
      game.play(legal);
    }
    assert.equal(Number(headers.get('PlyCount')), moves.length);
    if (headers.get('Termination') === 'normal') {
      const reason = moves.at(-1).comments.at(-1);
      const ending = game.ending() === 'checkmate' ? 'mates' : game.ending();
      assert.ok(ending && reason.endsWith(ending), `${headers.get('Round')}: "${reason}" but ${game.ending()}`);
    }
  }
}

test('games played out end over the board, and the PGN replays', () => {
  const { out, data, pgn } = match('legal', ['-e', fake('legal'), '-n', 'A', '-e', fake('legal'), '-n', 'B',
    '--depth', '1', '--games', '6', '--concurrency', '3']);
  assert.equal(data.games.length, 6);
  assert.ok(data.games.every((g) => g.termination === 'normal' && g.lossType === null), out);
  const [pair] = data.pairs;
  assert.equal(pair.wins + pair.draws + pair.losses, 6);
  assert.match(out, /A vs B: 6 games {2}\+\d+ =\d+ -\d+ {2}score [\d.]+% {2}Elo .* \(95%\) {2}LOS [\d.]+%/);
  assert.match(out, /^Game \d+ \(\d\/6\) (A - B|B - A) \[.*\]: (1-0|0-1|1\/2-1\/2) \{.*\} \| A vs B: /m);
  assert.equal(pgn.length, 6);
  replay(pgn);
});

test('each kind of forfeit loses the game and is counted by kind', () => {
  const { out, data, pgn } = match('forfeits', ['--gauntlet', '-e', fake('legal'), '-n', 'Good',
    '-e', fake('illegal'), '-n', 'Illegal', '-e', fake('slow'), '-n', 'Slow', '-e', fake('crash'), '-n', 'Crash',
    '--tc', '1+0', '--games', '2', '--concurrency', '4']);
  const kinds = Object.fromEntries(data.games.map((g) => [g.white === 'Good' ? g.black : g.white, g]));
  assert.equal(data.games.length, 6);
  for (const [name, kind, termination] of [['Illegal', 'illegal', 'rules infraction'], ['Slow', 'time', 'time forfeit'],
    ['Crash', 'crash', 'abandoned']]) {
    const lost = data.games.filter((g) => (g.loser === 'w' ? g.white : g.black) === name);
    assert.equal(lost.length, 2, `${name}: ${JSON.stringify(kinds[name])}`);
    assert.ok(lost.every((g) => g.lossType === kind && g.termination === termination), JSON.stringify(lost));
  }
  assert.match(out, /Illegal +0\/2 {2}losses by: illegal move 2, crash 0, time forfeit 0, unresponsive 0/);
  assert.match(out, /Slow +0\/2 {2}losses by: illegal move 0, crash 0, time forfeit 2, unresponsive 0/);
  assert.match(out, /Crash +0\/2 {2}losses by: illegal move 0, crash 2, time forfeit 0, unresponsive 0/);
  assert.match(out, /Good +6\/6 {2}losses by: illegal move 0, crash 0, time forfeit 0, unresponsive 0/);
  assert.match(out, /plays illegal move "a1a1"/);
  replay(pgn);
});

test('castling is the king\'s step in chess and king takes rook in Chess960', () => {
  const book = join(dir, 'castles.txt');
  writeFileSync(book, 'r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 ; both may castle\n');
  const standard = match('castle', ['-e', fake('castle'), '-e', fake('castle-e1g1'), '--depth', '1', '--games', '2',
    '--openings', book, '--maxplies', '4']);
  assert.deepEqual(standard.pgn.map((g) => g.moves.slice(0, 2).map((m) => m.san)), [['O-O', 'O-O'], ['O-O', 'O-O']]);
  assert.doesNotMatch(standard.log, /> setoption name UCI_Chess960/);

  const book960 = join(dir, 'castles960.txt');
  writeFileSync(book960, 'rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1 ; rooks beside and far\n');
  const fischer = match('castle960', ['--variant', 'chess960', '-e', fake('castle'), '-n', 'A', '-e', fake('castle'),
    '-n', 'B', '--depth', '1', '--games', '2', '--openings', book960, '--maxplies', '6']);
  assert.equal(fischer.log.match(/> setoption name UCI_Chess960 value true/g).length, 2);
  assert.match(fischer.log, /> position fen rk5r\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/RK5R w HAha - 0 1 moves b1h1 b8h8/);
  for (const { headers, moves } of fischer.pgn) {
    assert.equal(headers.get('Variant'), 'Chess960');
    assert.equal(headers.get('FEN'), 'rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1');
    assert.deepEqual(moves.slice(0, 2).map((m) => m.san), ['O-O', 'O-O']);
  }
  replay(fischer.pgn);

  const wrong = match('castle960-e1g1', ['--chess960', '-e', fake('castle'), '-n', 'Right', '-e', fake('castle-e1g1'),
    '-n', 'Wrong', '--depth', '1', '--games', '2', '--openings', book960]);
  const lost = wrong.data.games.map((g) => [g.loser === 'w' ? g.white : g.black, g.lossType, g.reason]);
  assert.ok(lost.every(([who, kind, reason]) => who === 'Wrong' && kind === 'illegal' && /"b[18]g[18]"/.test(reason)),
    JSON.stringify(lost));
});

test('Chess960 start positions by number and by deal, both colours of each', () => {
  const book = join(dir, 'numbers.txt');
  writeFileSync(book, '# by number\n0\n959 moves e2e4\n');
  const numbered = match('numbered', ['--chess960', '-e', fake('legal'), '-e', fake('legal'), '--depth', '1',
    '--maxplies', '2', '--openings', book]);
  assert.deepEqual(numbered.data.games.map((g) => g.opening),
    ['Chess960 #0', 'Chess960 #0', 'Chess960 #959', 'Chess960 #959']);
  assert.equal(numbered.pgn[0].headers.get('FEN'), 'bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1');

  const deal = (n) => match(`dealt${n}`, ['--chess960', '--shuffle', String(n), '-e', fake('legal'),
    '-e', fake('legal'), '--depth', '1', '--maxplies', '2', '--games', '6'])
    .data.games.sort((a, b) => a.round - b.round).map((g) => g.startFen);
  const first = deal(5);
  assert.deepEqual(deal(5), first);
  assert.notDeepEqual(deal(6), first);
  assert.equal(new Set(first).size, 3);
  assert.ok(first.every((fen, i) => fen === first[i - (i % 2)]), 'both colours of each position');
});

test('the sequential test stops the match at a bound, either way', () => {
  for (const [first, second, verdict] of [['legal', 'illegal', 'H1'], ['illegal', 'legal', 'H0']]) {
    const { out, data } = match(`sprt-${verdict}`, ['-e', fake(first), '-e', fake(second), '--depth', '1',
      '--games', '400', '--concurrency', '2', '--sprt', '0,50']);
    const [pair] = data.pairs;
    assert.equal(pair.sprt.result, verdict, out);
    assert.ok(data.games.length < 60, `${data.games.length} games played`);
    const bound = verdict === 'H1' ? pair.sprt.upper : pair.sprt.lower;
    assert.ok(Math.abs(pair.sprt.llr) >= Math.abs(bound));
    assert.match(out, /stopped by the SPRT/);
    const line = 'SPRT \\(trinomial GSPRT, logistic Elo\\) elo0 0, elo1 50, alpha 0.05, beta 0.05: ';
    assert.match(out, new RegExp(`${line}LLR -?[\\d.]+ \\(-2.94, 2.94\\), ${verdict} accepted after \\d+ games`));
  }
});

test('the sequential test\'s ratio on known counts', async () => {
  const { sprtLlr } = await import('../match.mjs');
  // Equal results favour neither hypothesis much; a clear lead decides for H1, a deficit for H0.
  assert.ok(Math.abs(sprtLlr(100, 200, 100, -5, 5)) < 1e-9);
  assert.ok(sprtLlr(400, 300, 300, 0, 10) > 2.94);
  assert.ok(sprtLlr(300, 300, 400, 0, 10) < -2.94);
  // Near the middle the exact ratio is the normal approximation's (N (s1 - s0) (2s - s0 - s1) / 2 var).
  const [w, d, l] = [440, 900, 400], n = w + d + l, s = (w + d / 2) / n;
  const v = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n;
  const s0 = 0.5, s1 = 1 / (1 + 10 ** (-5 / 400));
  const approx = (n * (s1 - s0) * (2 * s - s0 - s1)) / (2 * v);
  assert.ok(Math.abs(sprtLlr(w, d, l, 0, 5) - approx) < 0.02, `${sprtLlr(w, d, l, 0, 5)} against ${approx}`);
});

test('openings with random plies: the deals made before, and lines the referee reads', () => {
  const maker = join(here, '..', 'openings.mjs'), book = join(here, '..', 'openings.txt');
  // The first lines of the proof openings of the tuned set, made with chess.js's opening maker.
  const lines = execFileSync('node', [maker, book, '1000', '4', '9002'], { encoding: 'utf8' }).split('\n');
  assert.equal(lines.length, 1001);
  assert.equal(lines[0], 'e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 h2h4 c6d4 b1c3 f7f5 ; opening 1');
  assert.equal(lines[1], 'e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 d7d6 g1h1 d8h4 ; opening 2');
  const file = join(dir, 'made960.txt');
  writeFileSync(file, execFileSync('node', [maker, 'chess960', '4', '6', '3'], { encoding: 'utf8' }));
  const { data } = match('made960', ['--chess960', '-e', fake('legal'), '-e', fake('legal'), '--depth', '1',
    '--maxplies', '2', '--openings', file]);
  assert.equal(data.games.length, 8);
});
