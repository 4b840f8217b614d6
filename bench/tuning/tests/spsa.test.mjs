// The SPSA driver: its reading of OpenBench's key lines, the schedule's ends, the direction of each
// step, and a run over the referee against fake engines that stops, writes its state and resumes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { gains, perturb, random, readKeys, update } from '../spsa.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const driver = join(here, '..', 'spsa.mjs');
const fake = join(here, '..', '..', 'games', 'tests', 'fake-engine.mjs');
const dir = mkdtempSync(join(tmpdir(), 'spsa-test-'));
after(() => rmSync(dir, { recursive: true, force: true }));

const KeyLines = 'rfpMargin, int, 80, 40, 160, 8, 0.002\n# a comment\n\nlmpBase, int, 3, 1, 8, 1, 0.002\n';

test('key lines in OpenBench\'s format, and the ones that are none', () => {
  const keys = readKeys(KeyLines);
  assert.deepEqual(keys.map((k) => [k.name, k.start, k.min, k.max, k.cEnd, k.rEnd]),
    [['rfpMargin', 80, 40, 160, 8, 0.002], ['lmpBase', 3, 1, 8, 1, 0.002]]);
  for (const bad of ['rfpMargin, int, 80, 40, 160, 8', 'rfpMargin, float, 80, 40, 160, 8, 0.002',
    'rfpMargin, int, 200, 40, 160, 8, 0.002', 'rfpMargin, int, 80, 40, 160, 0, 0.002', '# nothing'])
    assert.throws(() => readKeys(bad), undefined, bad);
});

test('the schedule ends at C_END and R_END x C_END^2, shrinking all the way', () => {
  const [key] = readKeys(KeyLines);
  const n = 500, last = gains(key, n, n);
  assert.ok(Math.abs(last.c - 8) < 1e-9 && Math.abs(last.a - 0.002 * 64) < 1e-9, JSON.stringify(last));
  for (let k = 1; k < n; k++) {
    const now = gains(key, k, n), then = gains(key, k + 1, n);
    assert.ok(now.c > then.c && now.a > then.a, `iteration ${k}`);
  }
});

test('each key moves towards the side that scored more, and stays whole and in range on the board', () => {
  const keys = readKeys(KeyLines);
  const next = random(5);
  for (let k = 1; k <= 50; k++) {
    const theta = [40 + 120 * next(), 1 + 7 * next()];
    const sides = perturb(keys, theta, k, 50, next);
    sides.forEach((s, i) => {
      for (const v of [s.plus, s.minus]) assert.ok(Number.isInteger(v) && v >= keys[i].min && v <= keys[i].max);
    });
    for (const score of [-3, 0, 4]) {
      const moved = update(keys, theta, sides, k, 50, score);
      moved.forEach((v, i) => {
        assert.ok(v >= keys[i].min && v <= keys[i].max);
        if (score === 0) assert.equal(v, theta[i]);
        else if (v !== theta[i]) assert.equal(Math.sign(v - theta[i]) * sides[i].sign, Math.sign(score));
      });
    }
  }
  const a = random(9), b = random(9);
  for (let i = 0; i < 10; i++) assert.equal(a(), b());
});

test('a run over the referee writes its state each iteration and goes on from it', () => {
  const keysFile = join(dir, 'keys.txt'), state = join(dir, 'state.json');
  writeFileSync(keysFile, KeyLines);
  const run = (iterations) => spawnSync('node', [driver, '--keys', keysFile, '--base', 'strong', '--uci',
    '--state', state, '--engine', `node ${fake} legal`, '--iterations', String(iterations), '--pairs', '2',
    '--depth', '1', '--concurrency', '2', '--match', '--maxplies 6'], { encoding: 'utf8' });
  let r = run(2);
  assert.equal(r.status, 0, r.stderr + r.stdout);
  assert.match(r.stdout, /iteration 1\/2: plus \+0 of 4; rfpMargin 80\.0, lmpBase 3\.0/);
  assert.deepEqual(JSON.parse(readFileSync(state, 'utf8')), { iteration: 2, theta: [80, 3], games: 8 });
  r = run(3);
  assert.equal(r.status, 0, r.stderr + r.stdout);
  assert.doesNotMatch(r.stdout, /iteration [12]\//);
  assert.equal(JSON.parse(readFileSync(state, 'utf8')).games, 12);
  const bad = spawnSync('node', [driver, '--keys', keysFile], { encoding: 'utf8' });
  assert.equal(bad.status, 2);
});
