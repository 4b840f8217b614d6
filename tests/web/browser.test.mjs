// The page in a real browser: Debian's chromium, headless, driven by puppeteer-core against the
// site `make wasm` assembled, served on 127.0.0.1 once with the cross-origin isolation headers
// and once without. A person's move made with the mouse gets a legal reply, the analysis shows
// its lines in SAN (with the threaded build, at two threads), the one-thread shared build still
// plays when asked for, the page falls back to the message build where it cannot share memory,
// and the bench run in the browser searches exactly the native engine's nodes, with the built-in
// network as without. Screenshots of the page are left in the build folder.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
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
  const site = process.env.SITE ? path.resolve(process.env.SITE) : path.join(BuildDir, 'site');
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

// Each page in a browser context of its own: its own storage, so that no test finds the game
// another one left.
async function openPage(server, query = '') {
  const page = await (await browser.createBrowserContext()).newPage();
  const problems = [];
  page.on('pageerror', error => problems.push(String(error)));
  await page.goto(urlOf(server) + query);
  await page.waitForFunction(() => window.ostrelPage?.build, { timeout: 30000 });
  // The engine's last lines, for a test that fails to say what the engine was doing.
  await page.evaluate(() => {
    window.engineLog = [];
    window.ostrelPage.engine.onLine(line => {
      if (line.startsWith('info currmove')) return;
      window.engineLog.push(line);
      if (window.engineLog.length > 40) window.engineLog.shift();
    });
  });
  return { page, problems };
}

// waitForFunction, failing with what the page and the engine last said.
async function waitOrTell(page, predicate, options, ...args) {
  try {
    await page.waitForFunction(predicate, options, ...args);
  } catch (error) {
    const state = await page.evaluate(() => ({
      status: document.querySelector('#status')?.textContent,
      note: document.querySelector('#input-note')?.textContent,
      engine: (window.engineLog || []).slice(-15).map(line => line.slice(0, 100)),
      searcher: window.ostrelPage.searcher,
    }));
    throw new Error(`${error.message}\n${JSON.stringify(state, null, 1)}`);
  }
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
    assert.match(await page.$eval('#engine-build', element => element.title), /threaded build/);
    assert.match(await page.$eval('#engine-build', element => element.textContent), new RegExp(`, 1 to ${most} threads`));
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
    assert.match(await page.$eval('#engine-build', element => element.title), /shared-memory build/);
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
    await page.waitForFunction(() => window.ostrelPage.analysis.history()[0] === 'a8=N');
    assert.match(await page.$eval('#status', element => element.textContent), /neither side can mate/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('not isolated: the message build plays, and the page says which build runs', async () => {
    const { page, problems } = await openPage(open);
    assert.equal(await page.evaluate(() => crossOriginIsolated), false);
    assert.equal(await page.evaluate(() => window.ostrelPage.build), 'ostrel-async');
    assert.match(await page.$eval('#engine-build', element => element.title), /message build/);
    await playOneMove(page, 'd2', 'd4', 'd4');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a browser without WebAssembly gets a message instead of a board that does nothing', async () => {
    const page = await (await browser.createBrowserContext()).newPage();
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

// ---- The page as people use it: each fault of the page's first version, and what a chess page
// is expected to do. Every test here starts from a page of its own (fresh storage).

const StartFen = new Chess().fen();
const boardFen = page => page.evaluate(() => window.ostrelPage.board.getFen());
const textOf = (page, selector) => page.$eval(selector, element => element.textContent);
const bodyText = page => page.evaluate(() => document.body.innerText);

// The board's orientation, for dragging on it.
const fromBlack = page => page.evaluate(() => window.ostrelPage.board.state.orientation === 'black');

async function setFen(page, fen) {
  await page.$eval('#fen', (element, value) => { element.value = value; }, fen);
  await page.click('#load-fen');
}

async function linesDeepest(page) {
  return page.$$eval('#lines tr', rows => Math.max(0, ...rows.map(row => Number(row.cells[2].textContent))));
}

// The page's clock runs on performance.now: a page opened through this runs its clocks `speed`
// times as fast once told so (window.setClockSpeed), so that a flag falls in a second.
async function openFastClockPage(server) {
  const page = await (await browser.createBrowserContext()).newPage();
  await page.evaluateOnNewDocument(() => {
    const real = performance.now.bind(performance);
    let base = 0, last = real(), speed = 1;
    const now = () => {
      const r = real();
      base += (r - last) * speed;
      last = r;
      return base;
    };
    performance.now = now;
    window.setClockSpeed = value => { now(); speed = value; };
  });
  const problems = [];
  page.on('pageerror', error => problems.push(String(error)));
  await page.goto(urlOf(server));
  await page.waitForFunction(() => window.ostrelPage?.build, { timeout: 30000 });
  // The engine's last lines, for a test that fails to say what the engine was doing.
  await page.evaluate(() => {
    window.engineLog = [];
    window.ostrelPage.engine.onLine(line => {
      if (line.startsWith('info currmove')) return;
      window.engineLog.push(line);
      if (window.engineLog.length > 40) window.engineLog.shift();
    });
  });
  return { page, problems };
}

describe('the page keeps what people give it', () => {
  test('a game survives Analyse and back, a change of its colour or time, and a reload', async () => {
    const { page, problems } = await openPage(isolated);
    await playOneMove(page, 'e2', 'e4', 'e4');
    const game = await pgnMoves(page);
    await page.click('#mode-analyse');
    await page.click('#mode-play');
    assert.deepEqual(await page.evaluate(() => window.ostrelPage.game.history()), game, 'Play, Analyse, Play lost the game');
    await page.select('#time-control', 'clock:180:2');
    await page.select('#colour', 'b');
    await sleep(300);
    assert.deepEqual(await page.evaluate(() => window.ostrelPage.game.history()), game, 'a change of time or colour lost the game');
    assert.match(await bodyText(page), /apply from the next game/);
    await page.reload();
    await page.waitForFunction(() => window.ostrelPage?.build, { timeout: 30000 });
    assert.deepEqual(await page.evaluate(() => window.ostrelPage.game.history()), game, 'a reload lost the game');
    const replayed = new Chess();
    for (const san of game) replayed.move(san);
    assert.equal(await boardFen(page), replayed.fen().split(' ')[0]);
    // The person is still white, to move, and the settings chosen are still chosen.
    assert.equal(await page.$eval('#colour', element => element.value), 'b');
    await dragMove(page, 'g1', 'f3');
    await page.waitForFunction(() => window.ostrelPage.game.history().length === 4, { timeout: 20000 });
    // Start afresh forgets the game and the settings.
    await Promise.all([page.waitForNavigation(), page.click('#afresh')]);
    await page.waitForFunction(() => window.ostrelPage?.build && window.ostrelPage.game.history().length === 0, { timeout: 30000 });
    assert.equal(await page.$eval('#colour', element => element.value), 'w');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('FEN and PGN errors stay beside the box; a position the engine refuses is said, the board kept', async () => {
    const { page, problems } = await openPage(isolated);
    await page.click('#mode-analyse');
    await page.waitForFunction(() => document.querySelectorAll('#lines tr').length > 0, { timeout: 20000 });
    const before = await boardFen(page);
    await setFen(page, 'this is no FEN');
    await sleep(2500);
    assert.match(await bodyText(page), /That FEN cannot be set/, 'the FEN error was replaced');
    await page.$eval('#pgn', element => { element.value = '1. e4 e5 2. Ke3 Ke6 3. Qh9 *'; });
    await page.click('#load-pgn');
    await sleep(2500);
    assert.match(await bodyText(page), /That PGN cannot be read/, 'the PGN error was replaced');
    assert.equal(await boardFen(page), before);

    // chess.js takes these; the engine does not.
    for (const [fen, why] of [['4k3/8/8/8/8/8/4R3/4K3 w - - 0 1', /side not to move in check/],
      ['QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/8/8/k6K w - - 0 1', /more than 16 men/]]) {
      await setFen(page, fen);
      await page.waitForFunction(pattern => new RegExp(pattern).test(document.body.innerText), { timeout: 10000 }, why.source);
      assert.equal(await boardFen(page), before, fen);
      // The analysis of the position kept goes on, with lines.
      await page.waitForFunction(() => document.querySelectorAll('#lines tr').length > 0 && /depth/.test(document.querySelector('#status').textContent), { timeout: 20000 });
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('Stop and Go again; a mate found, the lines still deepen; a checkmate says who won', async () => {
    const { page, problems } = await openPage(isolated);
    await page.click('#mode-analyse');
    await setFen(page, '7k/8/6K1/8/8/8/8/1Q6 w - - 0 1');
    await page.waitForFunction(() => [...document.querySelectorAll('#lines tr')].some(row => row.cells[1].textContent === '+M1'), { timeout: 20000 });
    const found = await linesDeepest(page);
    await page.waitForFunction(depth => Math.min(...[...document.querySelectorAll('#lines tr')].map(r => Number(r.cells[2].textContent))) > depth + 2,
      { timeout: 20000 }, found);
    await page.click('#analyse-stop');
    await sleep(300);
    const stopped = await page.$$eval('#lines tr', rows => rows.map(row => row.textContent).join('\n'));
    await sleep(1000);
    assert.equal(await page.$$eval('#lines tr', rows => rows.map(row => row.textContent).join('\n')), stopped);
    assert.equal(await textOf(page, '#analyse-stop'), 'Go');
    await page.click('#analyse-stop');
    await page.waitForFunction(() => document.querySelectorAll('#lines tr').length > 0 && /^Analysing: depth/.test(document.querySelector('#status').textContent), { timeout: 20000 });
    assert.equal(await textOf(page, '#analyse-stop'), 'Stop');

    await setFen(page, '7k/6Q1/6K1/8/8/8/8/8 b - - 0 1');
    await page.waitForFunction(() => /Checkmate/.test(document.querySelector('#status').textContent), { timeout: 10000 });
    const status = await textOf(page, '#status');
    assert.match(status, /white wins/);
    assert.doesNotMatch(status, /Ostrel/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the promotion choice: Escape or a press elsewhere cancels it, a new mode closes it, black gets black pieces', async () => {
    const { page, problems } = await openPage(isolated);
    await page.click('#mode-analyse');
    await setFen(page, '8/P6k/8/8/8/8/6K1/8 w - - 0 1');
    await waitOrTell(page, () => window.ostrelPage.board.getFen().startsWith('8/P6k'), { timeout: 30000 });
    const before = await boardFen(page);
    const promote = async (from, to) => {
      await dragMove(page, from, to, await fromBlack(page));
      await page.waitForSelector('#promotion:not([hidden])', { timeout: 5000 });
    };
    await promote('a7', 'a8');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#promotion', { hidden: true, timeout: 2000 });
    assert.equal(await boardFen(page), before, 'Escape left the pawn promoted');
    await promote('a7', 'a8');
    const box = await (await page.$('#board')).boundingBox();
    await page.mouse.click(box.x + box.width * 0.9, box.y + box.height * 0.9);
    await page.waitForSelector('#promotion', { hidden: true, timeout: 2000 });
    assert.equal(await boardFen(page), before, 'a press elsewhere left the pawn promoted');
    await promote('a7', 'a8');
    await page.click('#mode-play');
    await page.waitForSelector('#promotion', { hidden: true, timeout: 2000 });

    await page.click('#mode-analyse');
    await setFen(page, '8/8/8/8/8/6k1/p7/6K1 b - - 0 1');
    await page.waitForFunction(() => window.ostrelPage.board.getFen() === '8/8/8/8/8/6k1/p7/6K1');
    await promote('a2', 'a1');
    assert.deepEqual(await page.$$eval('#promotion button[data-piece]:not(.cancel)', bs => bs.map(b => b.textContent)), ['♛', '♜', '♝', '♞']);
    await page.click('#promotion button[data-piece="r"]');
    await page.waitForFunction(() => window.ostrelPage.analysis.history()[0] === 'a1=R#');
    assert.match(await textOf(page, '#status'), /Checkmate: black wins/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a game lost on time stays lost: take back undoes nothing and the result stands', async () => {
    const { page, problems } = await openFastClockPage(isolated);
    await page.select('#time-control', 'clock:60:1');
    await dragMove(page, 'e2', 'e4');
    await page.waitForFunction(() => window.ostrelPage.game.history().length === 2, { timeout: 30000 });
    await page.evaluate(() => window.setClockSpeed(200));
    await page.waitForFunction(() => /time is up/.test(document.querySelector('#status').textContent), { timeout: 10000 });
    await page.evaluate(() => window.setClockSpeed(1));
    const lost = await page.$eval('#pgn', element => element.value);
    assert.match(lost, /\[Result "0-1"\]/);
    await page.click('#take-back');
    await sleep(800);
    const after = await page.$eval('#pgn', element => element.value);
    assert.equal(after, lost, 'take back changed a game lost on time');
    assert.equal((await pgnMoves(page)).length, 2);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the page on a phone and on a desktop', () => {
  test('a phone: no sideways scroll, the whole board, coordinates of 11 px or more that stand out from their squares', async () => {
    const page = await (await browser.createBrowserContext()).newPage();
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    await page.goto(urlOf(isolated));
    await page.waitForFunction(() => window.ostrelPage?.build, { timeout: 30000 });
    await sleep(300);
    assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]), [390, 390]);
    const board = await (await page.$('#board')).boundingBox();
    assert.ok(board.x >= 0 && board.x + board.width <= 390, JSON.stringify(board));
    // Each coordinate against the square it sits on: the light square's colour is the board's
    // background, a dark one is that darkened by the board image's 20 % black.
    const coords = await page.evaluate(() => {
      const boardBox = document.querySelector('cg-board').getBoundingClientRect();
      const light = getComputedStyle(document.querySelector('cg-board')).backgroundColor.match(/\d+/g).map(Number);
      return [...document.querySelectorAll('coords coord')].map(coord => {
        const box = coord.getBoundingClientRect();
        const style = getComputedStyle(coord);
        const size = boardBox.width / 8;
        const file = Math.floor((box.x + box.width / 2 - boardBox.x) / size);
        const row = Math.floor((box.y + box.height / 2 - boardBox.y) / size);
        const dark = (file + row) % 2 === 1;  // a8, top left seen from white, is light
        return {
          text: coord.textContent, px: parseFloat(style.fontSize), colour: style.color.match(/[\d.]+/g).map(Number),
          opacity: Number(getComputedStyle(coord.parentElement).opacity),
          square: dark ? light.map(c => c * 0.8) : light,
        };
      });
    });
    assert.equal(coords.length, 16);
    const luminance = ([r, g, b]) => {
      const linear = c => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    for (const { text, px, colour, opacity, square } of coords) {
      assert.ok(px >= 11, `${text}: ${px} px`);
      const alpha = (colour[3] ?? 1) * opacity;
      const shown = colour.slice(0, 3).map((c, i) => c * alpha + square[i] * (1 - alpha));
      const [hi, lo] = [luminance(shown), luminance(square)].sort((a, b) => b - a);
      const contrast = (hi + 0.05) / (lo + 0.05);
      assert.ok(contrast >= 4.5, `${text}: contrast ${contrast.toFixed(2)} against its square`);
    }
    await page.screenshot({ path: path.join(ShotDir, 'phone.png') });
    await page.close();
  });

  test('a desktop: the panel stays put when the thinking line appears', async () => {
    const { page, problems } = await openPage(isolated);
    if (await page.$('#show-thinking')) await page.click('#show-thinking');
    const panelX = () => page.$eval('.panel', element => element.getBoundingClientRect().x);
    const x = await panelX();
    await page.select('#time-control', 'move:3000');
    await dragMove(page, 'e2', 'e4');
    await page.waitForFunction(() => /thinking: depth \d+ .*nodes/.test(document.querySelector('#status').textContent), { timeout: 20000 });
    assert.equal(await panelX(), x);
    await page.close();
    assert.deepEqual(problems, []);
  });

  test('the thinking line: every move in SAN, its words apart; and it can be hidden', async () => {
    const { page, problems } = await openPage(isolated);
    if (await page.$('#show-thinking')) await page.click('#show-thinking');
    await page.select('#time-control', 'move:3000');
    await page.evaluate(() => {
      window.statusSeen = [];
      new MutationObserver(() => window.statusSeen.push(document.querySelector('#status').textContent))
        .observe(document.querySelector('#status'), { childList: true, characterData: true, subtree: true });
    });
    await dragMove(page, 'e2', 'e4');
    await page.waitForFunction(() => window.ostrelPage.game.history().length === 2, { timeout: 20000 });
    const seen = (await page.evaluate(() => window.statusSeen)).filter(text => text.startsWith('Ostrel is thinking:'));
    assert.ok(seen.some(text => /nodes\/s/.test(text)), seen.join('\n'));
    for (const text of seen) {
      assert.doesNotMatch(text, /\b[a-h][1-8][a-h][1-8][qrbn]?\b/, `long algebraic among SAN: ${text}`);
      assert.doesNotMatch(text, /\d[kM]nodes/, `words run together: ${text}`);
    }
    // Hidden, a search shows neither a score nor a line nor the score bar.
    await page.click('#show-thinking');
    await page.evaluate(() => { window.statusSeen = []; });
    await dragMove(page, 'g1', 'f3');
    await page.waitForFunction(() => window.ostrelPage.game.history().length === 4, { timeout: 20000 });
    for (const text of await page.evaluate(() => window.statusSeen)) assert.doesNotMatch(text, /nodes\/s|[+-]\d+\.\d\d|M\d/, text);
    assert.equal(await page.$eval('#score-bar', element => getComputedStyle(element).visibility), 'hidden');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the fallback build is named in plain words, the technical name in its title', async () => {
    const { page } = await openPage(open);
    const text = await textOf(page, '#engine-build');
    assert.doesNotMatch(text, /cross-origin|isolated|message build|WebAssembly/, text);
    assert.match(text, /slower/);
    await page.close();
  });

  test('dark mode follows the system\'s', async () => {
    const page = await (await browser.createBrowserContext()).newPage();
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await page.goto(urlOf(isolated));
    await page.waitForFunction(() => window.ostrelPage?.build, { timeout: 30000 });
    await playOneMove(page, 'd2', 'd4', 'd4');
    const [r, g, b] = await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor.match(/\d+/g).map(Number));
    assert.ok(r + g + b < 150, `background ${r} ${g} ${b}`);
    await sleep(300);
    await page.screenshot({ path: path.join(ShotDir, 'dark.png') });
    await page.close();
  });

  test('one cold load of the threaded page fetches each file once', async () => {
    const answers = [];
    const counted = await serve(process.env.SITE ? path.resolve(process.env.SITE) : path.join(BuildDir, 'site'),
      { port: 0, isolated: true, onResponse: answer => answers.push(answer) });
    const page = await (await browser.createBrowserContext()).newPage();
    await page.goto(urlOf(counted));
    await page.waitForFunction(() => window.ostrelPage?.build && document.querySelectorAll('#threads option').length > 1, { timeout: 30000 });
    await sleep(1500);
    const times = new Map();
    for (const { url } of answers) times.set(url, (times.get(url) || 0) + 1);
    const twice = [...times].filter(([, n]) => n > 1);
    const bytes = answers.reduce((sum, a) => sum + a.bytes, 0);
    console.log(`# cold load of the threaded page: ${answers.length} requests, ${bytes} bytes (gzipped where the server may)`);
    assert.deepEqual(twice, []);
    // A reload asks after each file again and is told it has not changed.
    const cold = answers.length;
    await page.reload();
    await page.waitForFunction(() => window.ostrelPage?.build && document.querySelectorAll('#threads option').length > 1, { timeout: 30000 });
    await sleep(1500);
    const again = answers.slice(cold);
    const resent = again.filter(a => a.status === 200).map(a => a.url);
    console.log(`# the reload: ${again.length} requests, ${again.reduce((sum, a) => sum + a.bytes, 0)} bytes`);
    assert.deepEqual(resent, []);
    await page.close();
    counted.close();
  });
});

describe('what a chess page is expected to do', () => {
  // A game of 31 plies, its opening named at each step.
  const Game = '1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Bg5 e6 7. f4 Be7 8. Qf3 Qc7 9. O-O-O Nbd7 '
    + '10. g4 b5 11. Bxf6 Nxf6 12. g5 Nd7 13. f5 Nc5 14. f6 gxf6 15. gxf6 Bf8 16. Rg1 *';

  test('a whole game walked back and forth by keyboard and by its moves, with its opening and graph', async () => {
    const { page, problems } = await openPage(isolated);
    await page.click('#mode-analyse');
    await page.$eval('#pgn', (element, pgn) => { element.value = pgn; }, Game);
    await page.click('#load-pgn');
    const reference = new Chess();
    reference.loadPgn(Game);
    const fens = [StartFen, ...reference.history({ verbose: true }).map(m => m.after)].map(f => f.split(' ')[0]);
    await waitOrTell(page, count => document.querySelectorAll('#moves button').length === count, { timeout: 30000 }, fens.length - 1);
    assert.equal(await boardFen(page), fens.at(-1));
    await page.focus('#board');
    await page.keyboard.press('Home');
    assert.equal(await boardFen(page), fens[0]);
    for (let ply = 1; ply < fens.length; ply++) {
      await page.keyboard.press('ArrowRight');
      assert.equal(await boardFen(page), fens[ply], `ply ${ply} forward`);
    }
    for (let ply = fens.length - 2; ply >= fens.length - 6; ply--) {
      await page.keyboard.press('ArrowLeft');
      assert.equal(await boardFen(page), fens[ply], `ply ${ply} back`);
    }
    await page.keyboard.press('End');
    assert.equal(await boardFen(page), fens.at(-1));
    // A click on a move shows its position, and the analysis follows it.
    for (const ply of [2, 10, 19]) {
      await page.click(`#moves button[data-ply="${ply}"]`);
      assert.equal(await boardFen(page), fens[ply]);
      await page.waitForFunction(() => document.querySelectorAll('#lines tr').length > 0, { timeout: 20000 });
      await page.waitForFunction(() => Number(document.querySelector('#lines tr').cells[2].textContent) >= 6, { timeout: 20000 });
      const fen = await page.$eval('#fen', element => element.value);
      assert.equal(fen.split(' ')[0], fens[ply]);
      const pv = await page.$eval('#lines td.pv', cell => cell.textContent);
      const check = new Chess(fen);
      for (const san of pv.split(' ').filter(word => !/^\d+(\.|…)$/.test(word))) check.move(san);
    }
    await page.click('#moves button[data-ply="2"]');
    assert.match(await textOf(page, '#opening'), /^B20 Sicilian/);
    await page.click('#moves button[data-ply="10"]');
    assert.match(await textOf(page, '#opening'), /Najdorf/);
    await page.waitForFunction(() => document.querySelectorAll('#lines tr').length === 3, { timeout: 20000 });
    await sleep(1500);
    await page.screenshot({ path: path.join(ShotDir, 'walk.png') });
    // The graph has the positions analysed; a click at its left end goes to the start.
    await page.waitForFunction(() => Number(document.querySelector('#graph').dataset.points) >= 3, { timeout: 10000 });
    const graph = await (await page.$('#graph')).boundingBox();
    await page.mouse.click(graph.x + 2, graph.y + graph.height / 2);
    assert.equal(await boardFen(page), fens[0]);

    // In Play the walk shows earlier positions without touching the game.
    await page.click('#mode-play');
    await playOneMove(page, 'e2', 'e4', 'e4');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await boardFen(page), fens[0]);
    assert.equal(await page.evaluate(() => window.ostrelPage.board.state.movable.color), undefined);
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => window.ostrelPage.board.state.movable.color), 'white');
    assert.equal(await page.evaluate(() => window.ostrelPage.game.history().length), 2);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a pasted PGN keeps its comments and says how many variations it dropped', async () => {
    const { page, problems } = await openPage(isolated);
    await page.click('#mode-analyse');
    await page.$eval('#pgn', element => { element.value = '1. e4 {the best} e5 (1... c5 2. Nf3) 2. Nf3 (2. f4) Nc6 *'; });
    await page.click('#load-pgn');
    await waitOrTell(page, () => /variations were dropped/.test(document.body.innerText), { timeout: 30000 });
    assert.match(await page.$eval('#pgn', element => element.value), /\{the best\}/);
    assert.match(await textOf(page, '#input-note'), /2 variations were dropped/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a hint, a declined draw, a resignation; the PGN and FEN downloaded in Play; sounds that can be turned off', async () => {
    const { page, problems } = await openPage(isolated);
    const downloads = path.join(BuildDir, 'downloads');
    rmSync(downloads, { recursive: true, force: true });
    const client = await page.createCDPSession();
    await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
    await playOneMove(page, 'e2', 'e4', 'e4');
    assert.ok(await page.evaluate(() => window.ostrelPage.sounds) >= 2, 'no sound for the moves');
    await page.click('#hint');
    await page.waitForFunction(() => /^Hint: \S+/.test(document.querySelector('#status').textContent), { timeout: 10000 });
    const san = (await textOf(page, '#status')).match(/^Hint: (\S+?)\./)[1];
    const position = new Chess(await page.$eval('#fen', element => element.value));
    position.move(san);
    assert.equal(await page.evaluate(() => window.ostrelPage.board.state.drawable.autoShapes.length), 1);

    await page.click('#download-pgn');
    await page.click('#download-fen');
    const file = name => path.join(downloads, name);
    for (let i = 0; i < 50 && !(existsSync(file('ostrel-game.pgn')) && existsSync(file('ostrel-position.fen'))); i++) await sleep(100);
    const downloaded = new Chess();
    downloaded.loadPgn(readFileSync(file('ostrel-game.pgn'), 'utf8'));
    assert.deepEqual(downloaded.history(), await pgnMoves(page));
    assert.equal(readFileSync(file('ostrel-position.fen'), 'utf8').trim(), await page.$eval('#fen', element => element.value));

    await page.click('#sound');
    const sounds = await page.evaluate(() => window.ostrelPage.sounds);
    await dragMove(page, 'g1', 'f3');
    await page.waitForFunction(() => window.ostrelPage.game.history().length === 4, { timeout: 20000 });
    assert.equal(await page.evaluate(() => window.ostrelPage.sounds), sounds, 'a sound with sound off');

    await page.click('#offer-draw');
    assert.match(await textOf(page, '#status'), /Ostrel (declines|accepts) the draw/);
    if (/declines/.test(await textOf(page, '#status'))) {
      await page.click('#resign');
      assert.match(await textOf(page, '#status'), /You resigned/);
      assert.match(await page.$eval('#pgn', element => element.value), /\[Result "0-1"\]/);
    }
    assert.equal(await page.$eval('#take-back', element => element.disabled), true);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the engine\'s own switches: the network, the personality menu from its uci reply; explain this move', async () => {
    const { page, problems } = await openPage(isolated);
    await page.evaluate(() => {
      window.engineLines = [];
      window.ostrelPage.engine.onLine(line => window.engineLines.push(line));
      window.ostrelPage.engine.send('uci');
    });
    await page.waitForFunction(() => window.engineLines.includes('uciok'));
    const reply = await page.evaluate(() => window.engineLines);
    // The switch and the menu are there exactly when the engine offers the option.
    const network = reply.some(line => /^option name Use NNUE type check/.test(line));
    assert.equal(await page.$eval('#network-choice', element => !element.hidden), network);
    const personality = reply.map(line => /^option name Personality type combo .*/.exec(line)?.[0]).find(Boolean);
    const offered = () => page.$$eval('#personality-menu option', options => options.map(o => o.value));
    if (personality) assert.deepEqual(await offered(), [...personality.matchAll(/ var (\S+)/g)].map(m => m[1]));
    else assert.equal(await page.$eval('#personality-choice', element => element.hidden), true);
    // The option as it is coming lights the menu up.
    await page.evaluate(() => {
      for (const listener of window.ostrelPage.engine.listeners) {
        listener('option name Personality type combo default builtin var builtin var tuned var strong', false);
        listener('uciok', false);
      }
    });
    assert.equal(await page.$eval('#personality-choice', element => element.hidden), false);
    assert.deepEqual(await offered(), ['builtin', 'tuned', 'strong']);
    assert.equal(await page.$eval('#personality-menu', element => element.value), 'builtin');

    await page.click('#mode-analyse');
    if (network) {
      await page.click('#use-network');
      await page.waitForFunction(() => window.engineLines.includes('info string Use NNUE set to true'), { timeout: 10000 });
    }
    await page.waitForFunction(() => document.querySelectorAll('#lines tr').length > 0, { timeout: 20000 });
    await page.click('#explain');
    await page.waitForFunction(() => /goes from/.test(document.querySelector('#explanation').textContent), { timeout: 20000 });
    const explanation = await textOf(page, '#explanation');
    assert.match(explanation, /Mobility|Material and squares|King safety/);
    if (network) assert.match(explanation, /The network:/);
    // The evaluations it gives are the trace's own, as the engine printed them.
    const evaluations = (await page.evaluate(() => window.engineLines)).filter(line => /^Evaluation: /.test(line));
    assert.ok(evaluations.length >= 2, evaluations.join('\n'));
    // The analysis goes on after.
    await page.waitForFunction(() => /^Analysing/.test(document.querySelector('#status').textContent), { timeout: 20000 });
    await page.screenshot({ path: path.join(ShotDir, 'explain.png') });
    // A personality file picked on the page still loads, beside the menu.
    await (await page.$('#personality')).uploadFile(path.join(SourceDir, 'personalities/tuned.txt'));
    await page.waitForFunction(() => window.engineLines.includes('info string personality file = |/personality.txt|'), { timeout: 10000 });
    assert.ok((await page.evaluate(() => window.engineLines)).some(line => /^info string \d+ parameters changed/.test(line)));
    assert.deepEqual(problems, []);
    await page.close();
  });
});
