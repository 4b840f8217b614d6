// Scores the positions of a training-data file with a stronger engine (Debian's stockfish by
// default), for tune's blended fit (tune --lambda): each position line gets the engine's score
// in centipawns from white's view after its result; comment and blank lines are copied as they
// are. Needs node alone (no chess.js).
//
//   node bench/training/label-positions.mjs [--depth N | --nodes N] [--jobs N] [--engine PATH] [--hash MB]
//                                  [--clip CP] IN OUT
//   --depth N    each position searched to depth N (default 10)
//   --nodes N    each position searched N nodes instead
//   --jobs N     engine processes at once, one thread each (default: the cores this process may
//                run on, so `taskset -c 6-14` gives nine)
//   --engine P   the engine (default /usr/games/stockfish)
//   --hash MB    each process's hash table (default 16)
//   --clip CP    scores are held within CP either way, and a mate is CP for the side that mates
//                (default 2000): far past the point where the fit's sigmoid tells a win from a
//                bigger win, and far from the lines' limit of 32767
//
// A line that already ends in a score has it replaced. The games (the positions between two
// comment lines) are handed to the processes in turn, a game's positions to one process in
// order after a "ucinewgame", so that its table helps with the next position of the same game.
// The output keeps the order of the input. Progress goes to standard error; the status is 1 when
// an engine fails (nothing is left half written: OUT is written under another name first).
import { spawn } from 'node:child_process';
import { createReadStream, createWriteStream, renameSync, unlinkSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { createInterface } from 'node:readline';

const RESULTS = new Set(['1-0', '0-1', '1/2-1/2']);

function usage(message) {
  if (message) process.stderr.write(`label-positions: ${message}\n`);
  process.stderr.write(
    'usage: node label-positions.mjs [--depth N | --nodes N] [--jobs N] [--engine PATH] [--hash MB] [--clip CP] IN OUT\n');
  process.exit(2);
}

function readArgs(argv) {
  const cfg = { go: 'depth 10', jobs: availableParallelism(), engine: '/usr/games/stockfish', hash: 16, clip: 2000 };
  const files = [];
  const number = (flag, text) => {
    if (!/^[0-9]+$/.test(text ?? '') || +text < 1) usage(`${flag} wants a whole number of 1 or more`);
    return +text;
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--depth') cfg.go = `depth ${number(a, argv[++i])}`;
    else if (a === '--nodes') cfg.go = `nodes ${number(a, argv[++i])}`;
    else if (a === '--jobs') cfg.jobs = number(a, argv[++i]);
    else if (a === '--hash') cfg.hash = number(a, argv[++i]);
    else if (a === '--clip') cfg.clip = number(a, argv[++i]);
    else if (a === '--engine') cfg.engine = argv[++i] ?? usage('--engine wants a path');
    else if (a.startsWith('--')) usage(`unknown option ${a}`);
    else files.push(a);
  }
  if (files.length !== 2) usage('wants IN and OUT');
  if (cfg.clip > 32767) usage('--clip wants at most 32767');
  [cfg.input, cfg.output] = files;
  return cfg;
}

// A position line split into its FEN and its result, without any score it had; null for a line
// that is no position (a comment, a blank line) or does not have the form.
function splitLine(line) {
  const words = line.trim().split(/\s+/);
  if (!words[0] || words[0].startsWith('#')) return null;
  if (words.length > 2 && RESULTS.has(words[words.length - 2]) && /^[-+]?\d+$/.test(words[words.length - 1]))
    words.pop();
  if (words.length < 5 || !RESULTS.has(words[words.length - 1])) return null;
  return { fen: words.slice(0, -1).join(' '), result: words[words.length - 1] };
}

// One engine process, asked one position at a time.
class Engine {
  constructor(cfg, index) {
    this.cfg = cfg;
    this.name = `${cfg.engine} (process ${index + 1})`;
    this.child = spawn(cfg.engine, [], { stdio: ['pipe', 'pipe', 'ignore'] });
    this.waiting = null;
    this.score = null;
    this.failure = null;
    this.child.on('error', (e) => this.fail(`${this.name} cannot run: ${e.message}`));
    this.child.on('exit', (code, signal) => this.fail(`${this.name} ended (${signal ?? `status ${code}`})`));
    this.child.stdin.on('error', () => {});
    createInterface({ input: this.child.stdout }).on('line', (line) => this.read(line));
  }

  fail(message) {
    this.failure ??= message;
    if (this.waiting) this.waiting.reject(new Error(this.failure));
    this.waiting = null;
  }

  read(line) {
    if (line.startsWith('info ') && / score /.test(line)) {
      // The last score of the search that is not a bound stands; a bound only when none is.
      const m = / score (cp|mate) (-?\d+)( lowerbound| upperbound)?/.exec(line);
      if (m && (!m[3] || this.score === null)) this.score = { kind: m[1], value: +m[2] };
      return;
    }
    const w = this.waiting;
    if (!w || !line.startsWith(w.until)) return;
    this.waiting = null;
    w.resolve(this.score);
  }

  ask(text, until) {
    if (this.failure) return Promise.reject(new Error(this.failure));
    return new Promise((resolve, reject) => {
      this.waiting = { until, resolve, reject };
      this.score = null;
      this.child.stdin.write(text);
    });
  }

  async start() {
    await this.ask('uci\n', 'uciok');
    await this.ask(`setoption name Threads value 1\nsetoption name Hash value ${this.cfg.hash}\nisready\n`, 'readyok');
  }

  // The score of fen for the side to move, in centipawns within the clip.
  async scoreOf(fen) {
    const s = await this.ask(`position fen ${fen}\ngo ${this.cfg.go}\n`, 'bestmove');
    if (!s) throw new Error(`${this.name} gave no score for ${fen}`);
    const clip = this.cfg.clip;
    if (s.kind === 'mate') return s.value > 0 ? clip : -clip;
    return Math.max(-clip, Math.min(clip, s.value));
  }

  async label(game) {
    await this.ask('ucinewgame\nisready\n', 'readyok');
    for (const item of game.items) {
      if (typeof item === 'string') continue;
      const score = await this.scoreOf(item.fen);
      const white = item.fen.split(' ')[1] === 'b' ? -score : score;
      item.text = `${item.fen} ${item.result} ${white}`;
      game.scores++;
    }
  }

  stop() {
    this.child.removeAllListeners('exit');
    this.child.stdin.end('quit\n');
  }
}

async function main() {
  const cfg = readArgs(process.argv.slice(2));
  const began = Date.now();
  const engines = Array.from({ length: cfg.jobs }, (_, i) => new Engine(cfg, i));
  const partial = `${cfg.output}.partial`;
  const out = createWriteStream(partial);
  const write = (text) => (out.write(text) ? null : new Promise((done) => out.once('drain', done)));
  let labelled = 0, lastReport = began;
  const report = (final) => {
    const seconds = (Date.now() - began) / 1000;
    process.stderr.write(`${final ? '' : '  '}${labelled} positions scored in ${seconds.toFixed(0)} s ` +
      `(${(labelled / Math.max(seconds, 1e-3)).toFixed(0)} a second, ${cfg.jobs} processes, go ${cfg.go})\n`);
  };

  try {
    await Promise.all(engines.map((e) => e.start()));
    // Games wait here in input order; each is written once it and every game before it are done.
    const queue = [];
    const idle = [...engines];
    let wake = null;
    const flush = async () => {
      while (queue.length && queue[0].done) {
        const game = queue.shift();
        await write(game.items.map((item) => (typeof item === 'string' ? item : item.text)).join('\n') + '\n');
        labelled += game.scores;
      }
      if (Date.now() - lastReport > 60000) { lastReport = Date.now(); report(false); }
    };
    let failure = null;
    const run = (game) => {
      const engine = idle.pop();
      engine.label(game).then(
        () => { game.done = true; idle.push(engine); if (wake) wake(); },
        (e) => { failure ??= e; idle.push(engine); if (wake) wake(); });
    };
    // Waits until an engine is free, writing out what has been finished meanwhile.
    const free = async () => {
      for (;;) {
        if (failure) throw failure;
        await flush();
        if (idle.length && queue.length < cfg.jobs * 8) return;
        await new Promise((resolve) => (wake = resolve));
        wake = null;
      }
    };
    let game = { items: [], scores: 0, done: false, positions: 0 };
    const send = async () => {
      if (!game.positions) return;
      await free();
      queue.push(game);
      run(game);
    };
    for await (const line of createInterface({ input: createReadStream(cfg.input), crlfDelay: Infinity })) {
      const parsed = splitLine(line);
      if (!parsed && /^\s*#/.test(line) && game.positions) {
        await send();
        game = { items: [], scores: 0, done: false, positions: 0 };
      }
      if (parsed) game.positions++;
      game.items.push(parsed ?? line);
    }
    await send();
    if (!game.positions && game.items.length) queue.push({ ...game, done: true });
    while (queue.length) {
      if (failure) throw failure;
      await flush();
      if (queue.length) {
        await new Promise((resolve) => (wake = resolve));
        wake = null;
      }
    }
    await new Promise((done) => out.end(done));
    renameSync(partial, cfg.output);
    report(true);
  } catch (e) {
    // The file is opened in the background: it may appear only after an early failure, so it is
    // removed once the stream has closed, not before.
    await new Promise((done) => {
      if (out.closed) done();
      else { out.once('close', done); out.destroy(); }
    });
    try { unlinkSync(partial); } catch {}
    process.stderr.write(`label-positions: ${e.message}\n`);
    process.exitCode = 1;
  } finally {
    for (const e of engines) e.stop();
  }
}

await main();
