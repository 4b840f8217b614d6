// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core against the
// site `make wasm` assembled, served on 127.0.0.1 once with the cross-origin isolation headers
// and once without. A person's move made with the mouse gets a legal reply, the analysis shows
// its lines in SAN (with the threaded build, at two threads), the one-thread shared build still
// plays when asked for, the page falls back to the message build where it cannot share memory,
// and the bench run in the browser searches exactly the native engine's nodes, with the built-in
// network as without. Screenshots of the page are left in the build folder.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import puppeteer from 'puppeteer-core';

import { serve } from '../../web/serve.mjs';
import { Chess } from '../../web/node_modules/chess.js/dist/esm/chess.js';
import { BuildDir, SourceDir } from './support.mjs';

const Signature = readFileSync(path.join(SourceDir, 'src/search/bench.h'), 'utf8').match(/\bBenchSignature = (\d+)/)[1];
const NetworkSignature = readFileSync(path.join(SourceDir, 'src/search/bench.h'), 'utf8')
  .match(/NetworkBenchSignature = (\d+)/)[1];
const ShotDir = path.join(BuildDir, 'screenshots');

let browser, isolated, open;

before(async () => {
  const site = path.join(BuildDir, 'site');
  isolated = await serve(site, { port: 0, isolated: true });
  open = await serve(site, { port: 0, isolated: false });
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--window-size=1100,820'],
    defaultViewport: { width: 1100, height: 820 },
  });
  mkdirSync(ShotDir, { recursive: true });
});

after(async () => {
  await browser?.close();
  isolated?.close();
  open?.close();
});

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const urlOf = server => `http://127.0.0.1:${server.address().port}/`;

async function openPage(server, query = '') {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', error => problems.push(String(error)));
  await page.goto(urlOf(server) + query);
  await page.waitForFunction(() => window.ostrelPage?.build, { timeout: 30000 });
  return { page, problems };
}

// Drags a piece from one square to another with the mouse, the board seen from white or black.
async function dragMove(page, from, to, fromBlack = false) {
  const box = await (await page.$('#board')).boundingBox();
  const centre = square => {
    const file = square.charCodeAt(0) - 97, rank = Number(square[1]) - 1;
    return {
      x: box.x + ((fromBlack ? 7 - file : file) + 0.5) * box.width / 8,
      y: box.y + ((fromBlack ? rank : 7 - rank) + 0.5) * box.height / 8,
    };
  };
  const a = centre(from), b = centre(to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}

// The game as a person would copy it off the page, read back with the rules: every move legal.
async function pgnMoves(page) {
  const game = new Chess();
  game.loadPgn(await page.$eval('#pgn', element => element.value));
  return game.history();
}

// A person's move, and the engine's reply within its second per move.
async function playOneMove(page, from, to, san) {
  await page.select('#time-control', 'move:1000');
  await dragMove(page, from, to);
  await page.waitForFunction(() => window.ostrelPage.game.history().length >= 2, { timeout: 20000 });
  const moves = await pgnMoves(page);
  assert.equal(moves.length, 2);
  assert.equal(moves[0], san);
}

describe('the page in chromium', () => {
  test('cross-origin isolated: the threaded build, a move by mouse, a legal reply, the analysis at two threads', async () => {
    const { page, problems } = await openPage(isolated);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    assert.equal(await page.evaluate(() => window.ostrelPage.build), 'ostrel-threads');
    await page.evaluate(() => {
      window.engineLines = [];
      window.ostrelPage.engine.onLine(line => window.engineLines.push(line));
    });
    await playOneMove(page, 'e2', 'e4', 'e4');
    await sleep(300);  // the reply's animation
    await page.screenshot({ path: path.join(ShotDir, 'play.png') });
    // The Threads choice offers what the engine's uci reply admits.
    const offered = await page.$$eval('#threads option', options => options.map(o => Number(o.value)));
    const most = Number(readFileSync(path.join(SourceDir, 'src/search/tt.h'), 'utf8').match(/WebThreadPool = (\d+)/)[1]);
    assert.deepEqual(offered, Array.from({ length: most }, (_, i) => i + 1));
    assert.match(await page.$eval('#engine-build', element => element.textContent), new RegExp(`threaded build, 1 to ${most} threads`));
    await page.select('#threads', '2');

    // The analysis of the position reached: three lines (the page's default), each a line of
    // legal moves from it in SAN, and the best move's arrow on the board.
    await page.click('#mode-analyse');
    await page.waitForFunction(() => {
      const rows = [...document.querySelectorAll('#lines tr')];
      return rows.length === 3 && rows.every(row => Number(row.cells[2].textContent) >= 8);
    }, { timeout: 30000 });
    const fen = await page.$eval('#fen', element => element.value);
    const pvs = await page.$$eval('#lines td.pv', cells => cells.map(cell => cell.textContent));
    for (const pv of pvs) {
      const game = new Chess(fen);
      const sans = pv.split(' ').filter(word => !/^\d+\.(…)?$/.test(word));
      assert.ok(sans.length >= 3, pv);
      for (const san of sans) game.move(san);
    }
    assert.ok(await page.$('#board svg g, #board svg path'), 'no arrow on the board');
    assert.ok(await page.evaluate(() => window.engineLines.includes('info string Threads set to 2')));
    await page.screenshot({ path: path.join(ShotDir, 'analysis.png') });
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('cross-origin isolated, the one-thread shared build asked for: it plays, one thread offered', async () => {
    const { page, problems } = await openPage(isolated, '?build=ostrel');
    assert.equal(await page.evaluate(() => window.ostrelPage.build), 'ostrel');
    assert.match(await page.$eval('#engine-build', element => element.textContent), /shared-memory build/);
    await playOneMove(page, 'e2', 'e4', 'e4');
    assert.equal(await page.$eval('#threads', element => element.disabled), true);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('playing black on a clock, take back, and a promotion chosen by the person', async () => {
    const { page, problems } = await openPage(isolated);
    const history = () => page.evaluate(() => window.ostrelPage.game.history());
    // The clocks appear above the board as the game starts, which moves it down the page.
    await page.select('#colour', 'b');
    await page.select('#time-control', 'clock:60:1');
    await page.waitForFunction(() => window.ostrelPage.game.history().length === 1, { timeout: 30000 });
    assert.match(await page.$eval('#clock-bottom', element => element.textContent), /^You 1:0\d$/);
    const first = (await history())[0];
    await dragMove(page, 'e7', 'e5', true);
    await page.waitForFunction(() => window.ostrelPage.game.history().length === 2);
    assert.deepEqual(await pgnMoves(page), [first, 'e5']);
    // Taken back while the engine thinks: its search is dropped, and the person is to move.
    await page.click('#take-back');
    await page.waitForFunction(() => window.ostrelPage.game.history().length === 1);
    await sleep(500);
    assert.deepEqual(await pgnMoves(page), [first]);

    // A pawn that reaches the last rank asks which piece it becomes.
    await page.click('#mode-analyse');
    await page.$eval('#fen', element => { element.value = '8/P6k/8/8/8/8/6K1/8 w - - 0 1'; });
    await page.click('#load-fen');
    await page.click('#analyse-flip');
    await dragMove(page, 'a7', 'a8');
    await page.waitForSelector('#promotion:not([hidden])');
    await page.click('#promotion button[data-piece="n"]');
    await page.waitForFunction(() => window.ostrelPage.game.history()[0] === 'a8=N');
    assert.match(await page.$eval('#status', element => element.textContent), /neither side can mate/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('not isolated: the message build plays, and the page says which build runs', async () => {
    const { page, problems } = await openPage(open);
    assert.equal(await page.evaluate(() => crossOriginIsolated), false);
    assert.equal(await page.evaluate(() => window.ostrelPage.build), 'ostrel-async');
    assert.match(await page.$eval('#engine-build', element => element.textContent), /message build/);
    await playOneMove(page, 'd2', 'd4', 'd4');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a browser without WebAssembly gets a message instead of a board that does nothing', async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await page.goto(urlOf(isolated));
    await page.waitForSelector('#failure:not([hidden])', { timeout: 10000 });
    assert.match(await page.$eval('#failure', element => element.textContent), /cannot run Ostrel.*WebAssembly/);
    await page.close();
  });

  test('the bench in the browser searches the native signatures, with the network as without', async () => {
    const { page } = await openPage(isolated);
    for (const [args, signature] of [[[], Signature], [['--network'], NetworkSignature]]) {
      const lines = await page.evaluate(args => new Promise((resolve, reject) => {
        const script = `self.Module = { arguments: ${JSON.stringify(args)}, print: line => postMessage(line),
                                        locateFile: name => '${location.origin}/' + name };
                        importScripts('${location.origin}/bench.js');`;
        const worker = new Worker(URL.createObjectURL(new Blob([script], { type: 'text/javascript' })));
        const seen = [];
        worker.onmessage = event => {
          seen.push(event.data);
          if (event.data.startsWith('Nodes/second')) resolve(seen);
        };
        worker.onerror = event => reject(new Error(event.message));
      }), args);
      assert.ok(lines.includes(`Nodes searched: ${signature}`), lines.slice(-3).join('\n'));
      console.log(`# chromium ${args.join(' ')} ${lines[lines.length - 1]}`);
    }
    await page.close();
  });
});
