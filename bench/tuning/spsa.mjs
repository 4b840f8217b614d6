// SPSA over the referee: tunes search keys of a personality together by games, the way OpenBench
// tunes them on its workers, on one machine. Each iteration moves every key at once by its
// perturbation, up for one side and down for the other, plays a few pairs of games between the two
// (each opening with both colours) and moves every key towards the side that scored more, by a step
// that shrinks as the iterations go. The state (the keys' values and the iteration) is written after
// each iteration, and a run started again with the same --state goes on from it.
//
// The keys are read in OpenBench's format, one a line: NAME, int, START, MIN, MAX, C_END, R_END
// (C_END the perturbation at the last iteration, R_END its learning rate then). The two sides are
// the same engine: with a personality file as --base (or a built-in personality's name), each side
// gets a copy of it with its key lines after its own (a personality's last line of a key wins); with
// --uci, the keys go as UCI options, as a tuning build (cmake -DOSTREL_TUNING=ON) takes them.
//
// Usage: node bench/tuning/spsa.mjs --keys FILE --base FILE|NAME --state FILE [options]; --help
// lists them.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const games = join(here, '..', 'games');
const BuiltIn = ['builtin', 'tuned', 'strong'];

// OpenBench's schedule: c_k = c / k^gamma, a_k = a / (A + k)^alpha for iteration k = 1, 2, ...,
// with c and a chosen so that the last iteration's are C_END and R_END x C_END^2.
export const Alpha = 0.602, Gamma = 0.101;

export function readKeys(text) {
  const keys = [];
  for (const raw of text.split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const f = line.split(',').map((w) => w.trim());
    if (f.length !== 7 || f[1] !== 'int' || f.slice(2).some((w) => !Number.isFinite(+w)))
      throw new Error(`not a key line (NAME, int, START, MIN, MAX, C_END, R_END): ${raw}`);
    const [start, min, max, cEnd, rEnd] = f.slice(2).map(Number);
    if (!(min <= start && start <= max) || cEnd <= 0 || rEnd <= 0) throw new Error(`bad values: ${raw}`);
    keys.push({ name: f[0], start, min, max, cEnd, rEnd });
  }
  if (!keys.length) throw new Error('no keys to tune');
  return keys;
}

// The gains of iteration k (from 1) of a run of n iterations, for a key.
export function gains(key, k, n) {
  const A = 0.1 * n;
  const c = key.cEnd * n ** Gamma;
  const a = key.rEnd * key.cEnd ** 2 * (A + n) ** Alpha;
  return { c: c / k ** Gamma, a: a / (A + k) ** Alpha };
}

// A random number generator of its own, so that a run and its resumption deal the same signs.
export function random(deal) {
  let s = BigInt(deal) | 1n;
  return () => {
    s ^= s << 13n; s &= (1n << 64n) - 1n;
    s ^= s >> 7n;
    s ^= s << 17n; s &= (1n << 64n) - 1n;
    return Number(s >> 11n) / 2 ** 53;
  };
}

const clamp = (v, key) => Math.min(key.max, Math.max(key.min, v));

// The two sides of iteration k: each key's sign, and its whole values up (plus) and down (minus).
export function perturb(keys, theta, k, n, next) {
  return keys.map((key, i) => {
    const { c } = gains(key, k, n);
    const sign = next() < 0.5 ? -1 : 1;
    return { sign, c, plus: clamp(Math.round(theta[i] + sign * c), key), minus: clamp(Math.round(theta[i] - sign * c), key) };
  });
}

// The keys after iteration k, given its sides and the score of the plus side (wins - losses).
export function update(keys, theta, sides, k, n, score) {
  return keys.map((key, i) => clamp(theta[i] + (gains(key, k, n).a * score * sides[i].sign) / sides[i].c, key));
}

function usage() {
  return `Usage: node bench/tuning/spsa.mjs --keys FILE --base FILE|NAME --state FILE [options]

  --keys FILE          the keys to tune: NAME, int, START, MIN, MAX, C_END, R_END a line
  --base FILE|NAME     the personality both sides start from: a file, or builtin, tuned, strong
  --state FILE         where the keys' values and the iteration are kept (and resumed from)
  --engine PATH        the engine (default build/ostrel)
  --uci                the keys as UCI options (a tuning build) instead of personality lines
  --iterations N       iterations of the run (default 200)
  --pairs N            pairs of games an iteration (default 4)
  --tc BASE+INC        clock (default 5+0.05)
  --depth N            a fixed depth a move instead of the clock
  --concurrency N      games at once (default 4)
  --openings FILE      opening lines for match.mjs (default: made from bench/games/openings.txt)
  --deal N             the signs' and the openings' deal (default 1)
  --out FILE           the final personality, a --base file with the tuned keys after it
                       (default STATE.txt; with a built-in --base only the keys are printed)
  --match ARGS         more arguments for match.mjs, e.g. "--each Hash=32"
  -h, --help`;
}

function parse(argv) {
  const o = { engine: resolve(here, '..', '..', 'build', 'ostrel'), iterations: 200, pairs: 4, tc: '5+0.05',
    concurrency: 4, deal: 1, uci: false, match: '--each Hash=32 --each Threads=1' };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], v = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    switch (a) {
      case '--keys': o.keys = v(); break;
      case '--base': o.base = v(); break;
      case '--state': o.state = v(); break;
      case '--engine': o.engine = v(); break;
      case '--uci': o.uci = true; break;
      case '--iterations': o.iterations = +v(); break;
      case '--pairs': o.pairs = +v(); break;
      case '--tc': o.tc = v(); break;
      case '--depth': o.depth = v(); break;
      case '--concurrency': o.concurrency = +v(); break;
      case '--openings': o.openings = v(); break;
      case '--deal': o.deal = +v(); break;
      case '--out': o.out = v(); break;
      case '--match': o.match = v(); break;
      case '-h': case '--help': console.log(usage()); process.exit(0); break;
      default: throw new Error(`unknown argument ${a}`);
    }
  }
  if (!o.keys || !o.base || !o.state) throw new Error('--keys, --base and --state are needed');
  if (!(o.iterations >= 1 && o.pairs >= 1)) throw new Error('--iterations and --pairs want positive numbers');
  o.out ??= `${o.state}.txt`;
  return o;
}

// The match.mjs arguments of one side: its personality and its keys.
function sideArgs(o, name, values, keys, dir) {
  const args = ['-e', o.engine, '-n', name];
  const baseIsName = BuiltIn.includes(o.base);
  if (o.uci) {
    args.push('-o', baseIsName ? `Personality=${o.base}` : `personalityFile=${resolve(o.base)}`);
    keys.forEach((key, i) => args.push('-o', `${key.name}=${values[i]}`));
  } else {
    if (baseIsName) throw new Error('a built-in personality as --base needs --uci (the keys go as options then)');
    const file = join(dir, `${name}.txt`);
    writeFileSync(file, personality(o.base, keys, values));
    args.push('-o', `personalityFile=${file}`);
  }
  return args;
}

function personality(base, keys, values) {
  const lines = keys.map((key, i) => `${key.name} ${Math.round(values[i])}`).join('\n');
  return `${readFileSync(base, 'utf8').replace(/\n?$/, '\n')}# Tuned by bench/tuning/spsa.mjs\n${lines}\n`;
}

// Plays the iteration's games; wins - losses of the plus side, and the games' count.
function play(o, keys, sides, k, dir) {
  const json = join(dir, 'games.json');
  const openings = o.openings ?? join(dir, 'openings.txt');
  const args = [join(games, 'match.mjs'), ...sideArgs(o, 'plus', sides.map((s) => s.plus), keys, dir),
    ...sideArgs(o, 'minus', sides.map((s) => s.minus), keys, dir), ...(o.depth ? ['--depth', o.depth] : ['--tc', o.tc]),
    '--games', String(2 * o.pairs),
    '--concurrency', String(o.concurrency), '--openings', openings, '--shuffle', String(o.deal * 100003 + k),
    '--quiet', '--json', json, ...o.match.split(/\s+/).filter(Boolean)];
  const run = spawnSync('node', args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`match.mjs ended with status ${run.status}: ${run.stderr}${run.stdout}`);
  const data = JSON.parse(readFileSync(json, 'utf8'));
  let score = 0;
  for (const g of data.games) {
    const plusWhite = g.white === 'plus';
    if (g.result === '1-0') score += plusWhite ? 1 : -1;
    else if (g.result === '0-1') score += plusWhite ? -1 : 1;
  }
  return { score, games: data.games.length };
}

function main() {
  const o = parse(process.argv.slice(2));
  const keys = readKeys(readFileSync(o.keys, 'utf8'));
  const dir = `${o.state}.d`;
  mkdirSync(dir, { recursive: true });
  if (!o.openings) {
    const made = spawnSync('node', [join(games, 'openings.mjs'), join(games, 'openings.txt'), '4000', '8',
      String(o.deal + 7000)], { encoding: 'utf8' });
    if (made.status !== 0) throw new Error(`openings.mjs: ${made.stderr}`);
    writeFileSync(join(dir, 'openings.txt'), made.stdout);
  }
  let state = { iteration: 0, theta: keys.map((key) => key.start), games: 0 };
  if (existsSync(o.state)) {
    state = JSON.parse(readFileSync(o.state, 'utf8'));
    if (state.theta.length !== keys.length) throw new Error(`${o.state} holds ${state.theta.length} keys, not ${keys.length}`);
  }
  const next = random(o.deal);
  for (let i = 0; i < state.iteration * keys.length; i++) next();  // the signs already dealt
  while (state.iteration < o.iterations) {
    const k = state.iteration + 1;
    const sides = perturb(keys, state.theta, k, o.iterations, next);
    const { score, games: played } = play(o, keys, sides, k, dir);
    state = { iteration: k, theta: update(keys, state.theta, sides, k, o.iterations, score),
      games: state.games + played };
    writeFileSync(`${o.state}.new`, JSON.stringify(state) + '\n');
    renameSync(`${o.state}.new`, o.state);
    const shown = keys.map((key, i) => `${key.name} ${state.theta[i].toFixed(1)}`).join(', ');
    console.log(`iteration ${k}/${o.iterations}: plus ${score >= 0 ? '+' : ''}${score} of ${played}; ${shown}`);
  }
  // A file as the base: the file with the tuned keys after it. A built-in name: the keys alone.
  if (!BuiltIn.includes(o.base)) writeFileSync(o.out, personality(o.base, keys, state.theta));
  console.log(`spsa: ${state.iteration} iterations, ${state.games} games; ` +
    keys.map((key, i) => `${key.name} ${Math.round(state.theta[i])}`).join(' '));
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main();
  } catch (e) {
    console.error(`spsa: ${e.message}`);
    process.exit(2);
  }
}
