// The web build's figures for the README (`make wasm-figures`; not a test): the bench's speed as
// WebAssembly in node and in chromium against the native bench, the three engine builds' speed
// against the native engine on the same searches, the sizes of what a page loads, the time from
// starting the worker to readyok and from stop to bestmove. The native engine and the threaded
// build are measured at each count of THREADS (default "1 2"; their nodes and nps count every
// thread's). Each figure is the median of ROUNDS rounds (default 5). Run it on an otherwise quiet
// machine, pinned to its cores with taskset: at least as many as the largest count, or the
// threads only share the cores they have.
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import puppeteer from 'puppeteer-core';

import { serve } from '../../web/serve.mjs';
import { BuildDir, Lines, SourceDir, startEngine } from './support.mjs';

const Rounds = Number(process.env.ROUNDS || 5);
const ThreadCounts = (process.env.THREADS || '1 2').trim().split(/\s+/).map(Number);
const Native = path.join(SourceDir, process.env.BUILD || 'build');
const Positions = [
  'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1',
  'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1',
  '3r1rk1/p4ppp/1pn1b3/2p1P3/2P5/1PN1B3/P4PPP/3R1RK1 b - - 2 18',
];
const SearchDepth = 12;

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const benchNps = text => Number(/Nodes\/second: (\d+)/.exec(text)[1]);

// The native engine through a pipe, with the page's line reader.
function nativeEngine() {
  const child = spawn(path.join(Native, 'ostrel'), [], { stdio: ['pipe', 'pipe', 'ignore'] });
  const listeners = new Set();
  let rest = '';
  child.stdout.on('data', chunk => {
    const parts = (rest + chunk).split('\n');
    rest = parts.pop();
    for (const line of parts) for (const l of listeners) l(line, false);
  });
  const engine = { send: line => child.stdin.write(`${line}\n`), onLine: l => listeners.add(l), child };
  return { engine, lines: new Lines(engine) };
}

// Nodes per second of the last depth of each search, summed over the positions as nodes / time.
async function searchNps({ engine, lines }) {
  let nodes = 0, ms = 0;
  for (const fen of Positions) {
    engine.send('ucinewgame');
    engine.send(`position fen ${fen}`);
    const mark = lines.mark();
    engine.send(`go depth ${SearchDepth}`);
    await lines.waitFor(/^bestmove/, { from: mark, timeoutMs: 300000 });
    const last = lines.all.slice(mark).filter(l => / pv /.test(l)).pop();
    nodes += Number(/ nodes (\d+)/.exec(last)[1]);
    ms += Number(/ time (\d+)/.exec(last)[1]);
  }
  return nodes / ms * 1000;
}

async function stopLatency({ engine, lines }) {
  engine.send('position startpos');
  const mark = lines.mark();
  engine.send('go infinite');
  await new Promise(resolve => setTimeout(resolve, 1000));
  const sent = performance.now();
  engine.send('stop');
  await lines.waitFor(/^bestmove/, { from: mark });
  return performance.now() - sent;
}

async function readyLatency(start, threads) {
  const began = performance.now();
  const side = await start();
  side.engine.send('uci');
  side.engine.send('isready');
  await side.lines.waitFor(/^readyok$/);
  const ms = performance.now() - began;
  await setThreads(side, threads);
  return [ms, side];
}

const figures = {};
const note = (name, values, unit) => {
  figures[name] = `${median(values).toFixed(unit === 'ms' ? 1 : 0)} ${unit} (${values.map(v => v.toFixed(unit === 'ms' ? 1 : 0)).join(', ')})`;
  console.log(`${name}: ${figures[name]}`);
};

// Sizes a page loads: each build's .wasm and .js (and the threaded build's thread worker), raw and
// gzipped.
for (const file of ['ostrel.wasm', 'ostrel.js', 'ostrel-async.wasm', 'ostrel-async.js', 'ostrel-threads.wasm',
                    'ostrel-threads.js', 'ostrel-threads.worker.js']) {
  const bytes = readFileSync(path.join(BuildDir, file));
  console.log(`${file}: ${bytes.length} bytes, ${gzipSync(bytes, { level: 9 }).length} gzipped`);
}

// Sets the search threads of an engine that has the option, and waits for the answer.
async function setThreads({ engine, lines }, threads) {
  if (threads === 1) return;
  const mark = lines.mark();
  await engine.send(`setoption name Threads value ${threads}`);
  const reply = await lines.waitFor(/^info string Threads/, { from: mark });
  if (reply !== `info string Threads set to ${threads}`) throw new Error(reply);
}

// The bench: native, wasm in node, wasm in chromium.
// bench-threads is the bench compiled as the threaded build is: what -pthread costs the search.
const native = [], node = [], nodeThreads = [], chromium = [];
const nodeBench = file => benchNps(execFileSync('node', ['--no-experimental-fetch', path.join(BuildDir, file)], { encoding: 'utf8' }));
for (let i = 0; i < Rounds; i++) {
  native.push(benchNps(execFileSync(path.join(Native, 'bench'), { encoding: 'utf8' })));
  node.push(nodeBench('bench.js'));
  nodeThreads.push(nodeBench('bench-threads.js'));
}
note('bench native nps', native, 'nps');
note('bench wasm node nps', node, 'nps');
note('bench-threads wasm node nps', nodeThreads, 'nps');

const server = await serve(path.join(BuildDir, 'site'), { port: 0, isolated: true });
const open = await serve(path.join(BuildDir, 'site'), { port: 0, isolated: false });
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'],
});
// A document of the site with no engine of its own running: the stylesheet, shown as text.
const page = await browser.newPage();
const origin = `http://127.0.0.1:${server.address().port}`;
await page.goto(`${origin}/style.css`);
for (let i = 0; i < Rounds; i++) {
  const text = await page.evaluate(() => new Promise(resolve => {
    const script = `self.Module = { print: line => postMessage(line), locateFile: name => '${location.origin}/' + name };
                    importScripts('${location.origin}/bench.js');`;
    const worker = new Worker(URL.createObjectURL(new Blob([script], { type: 'text/javascript' })));
    worker.onmessage = event => { if (event.data.startsWith('Nodes/second')) { worker.terminate(); resolve(event.data); } };
  }));
  chromium.push(benchNps(text));
}
note('bench wasm chromium nps', chromium, 'nps');
console.log(`wasm/native: node ${(median(node) / median(native)).toFixed(2)}, chromium ${(median(chromium) / median(native)).toFixed(2)}`);

// The engines: native through a pipe, both web builds in node, both in chromium.
async function chromiumEngine(build, at) {
  const target = await browser.newPage();
  await target.goto(`http://127.0.0.1:${at.address().port}/style.css`);
  await target.evaluate(async build => {
    const { startBrowserEngine } = await import(`${location.origin}/engine.js`);
    window.lines = [];
    window.began = performance.now();
    window.engine = await startBrowserEngine(`${location.origin}/`, build);
    window.engine.onLine(line => { window.lines.push([performance.now(), line]); });
  }, build);
  // The page's engine seen from here: lines polled from the page.
  const lines = { all: [] };
  const engine = { send: line => target.evaluate(l => window.engine.send(l), line) };
  lines.mark = () => lines.all.length;
  lines.waitFor = async (pattern, { from = 0, timeoutMs = 300000 } = {}) => {
    const end = Date.now() + timeoutMs;
    for (;;) {
      lines.all = (await target.evaluate(() => window.lines)).map(([, l]) => l);
      const found = lines.all.find((l, i) => i >= from && pattern.test(l));
      if (found) return found;
      if (Date.now() > end) throw new Error(`no ${pattern}`);
      await new Promise(resolve => setTimeout(resolve, 5));
    }
  };
  return { engine, lines, target };
}

const sides = [
  ...ThreadCounts.map(threads => [`native, Threads ${threads}`, () => Promise.resolve(nativeEngine()), threads]),
  ['ostrel node', () => startEngine('ostrel'), 1],
  ['ostrel-async node', () => startEngine('ostrel-async'), 1],
  ...ThreadCounts.map(threads => [`ostrel-threads node, Threads ${threads}`, () => startEngine('ostrel-threads'), threads]),
];
for (const [name, start, threads] of sides) {
  const ready = [], stops = [], speeds = [];
  for (let i = 0; i < Rounds; i++) {
    const [ms, side] = await readyLatency(start, threads);
    ready.push(ms);
    stops.push(await stopLatency(side));
    if (i < 3) speeds.push(await searchNps(side));
    side.engine.send('quit');
  }
  note(`${name}: start to readyok`, ready, 'ms');
  note(`${name}: stop to bestmove`, stops, 'ms');
  note(`${name}: search nps`, speeds, 'nps');
}

// In chromium the page's own clock marks the lines, so polling adds nothing to the latencies.
const pages = [
  ['ostrel', server, 1],
  ['ostrel-async', open, 1],
  ...ThreadCounts.map(threads => ['ostrel-threads', server, threads]),
];
for (const [build, at, threads] of pages) {
  const ready = [], stops = [], speeds = [];
  for (let i = 0; i < Rounds; i++) {
    const side = await chromiumEngine(build, at);
    await side.engine.send('uci');
    await side.engine.send('isready');
    await side.lines.waitFor(/^readyok$/);
    ready.push(await side.target.evaluate(() => window.lines.find(([, l]) => l === 'readyok')[0] - window.began));
    await setThreads(side, threads);
    await side.engine.send('position startpos');
    const mark = side.lines.mark();
    await side.engine.send('go infinite');
    await new Promise(resolve => setTimeout(resolve, 1000));
    const sentAt = await side.target.evaluate(() => { const t = performance.now(); window.engine.send('stop'); return t; });
    await side.lines.waitFor(/^bestmove/, { from: mark });
    stops.push(await side.target.evaluate(() => window.lines.filter(([, l]) => l.startsWith('bestmove')).pop()[0]) - sentAt);
    if (i < 3) speeds.push(await searchNps(side));
    await side.engine.send('quit');
    await side.target.close();
  }
  const name = build === 'ostrel-threads' ? `${build} chromium, Threads ${threads}` : `${build} chromium`;
  note(`${name}: start to readyok`, ready, 'ms');
  note(`${name}: stop to bestmove`, stops, 'ms');
  note(`${name}: search nps`, speeds, 'nps');
}

await browser.close();
server.close();
open.close();
