// The page: a board to play Ostrel on and an analysis board, over the engine in its worker.
// chess.js keeps the game and its rules; chessground draws the board and takes the moves.
import { Chessground } from './lib/chessground.min.js';
import { Chess } from './lib/chess.js';
import { pickBuild, startBrowserEngine } from './engine.js';

const $ = id => document.getElementById(id);
const Base = new URL('./', import.meta.url).href;
const StartFen = new Chess().fen();
const PersonalityPath = '/personality.txt';

// The engine's searches, one at a time. A new request stops the running search first and starts
// once its bestmove is in; a stopped search's bestmove is dropped. Options go out only between
// searches, where the engine takes them.
class Searcher {
  constructor(engine) {
    this.engine = engine;
    this.current = null;
    this.next = null;
    this.settings = [];  // setoption lines waiting for the engine to be idle
    engine.onLine(line => this.hear(line));
  }

  get busy() { return this.current !== null; }

  // request: { position, go, onInfo(info), onBest(move) }
  start(request) {
    this.next = request;
    if (this.current) this.drop();
    else this.run();
  }

  // Stops the running search; its bestmove still counts (the analysis's Stop).
  stop() {
    if (!this.current || this.current.stopSent) return;
    this.current.stopSent = true;
    this.engine.send('stop');
  }

  // Stops the running search and drops its bestmove.
  drop() {
    if (!this.current) return;
    this.current.dropped = true;
    this.stop();
  }

  cancel() {
    this.next = null;
    this.drop();
  }

  setOption(line) {
    this.settings.push(line);
    if (!this.current) this.flushSettings();
  }

  flushSettings() {
    for (const line of this.settings) this.engine.send(line);
    this.settings = [];
  }

  run() {
    this.flushSettings();
    const request = this.next;
    this.next = null;
    if (!request) return;
    this.current = request;
    this.engine.send(request.position);
    this.engine.send(request.go);
  }

  hear(line) {
    const request = this.current;
    if (line.startsWith('info string')) onEngineNote(line.slice(12));
    if (!request) return;
    if (line.startsWith('info ') && !request.dropped) {
      const info = parseInfo(line);
      if (info) request.onInfo?.(info);
    } else if (line.startsWith('bestmove')) {
      this.current = null;
      if (!request.dropped) request.onBest?.(line.split(' ')[1]);
      this.run();
    }
  }
}

// An info line's fields, or null for one that carries no search result (a string, a currmove).
function parseInfo(line) {
  const words = line.split(' ');
  const info = { multipv: 1 };
  for (let i = 1; i < words.length; i++) {
    const w = words[i];
    if (w === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (w === 'score') {
      info[words[i + 1] === 'mate' ? 'mate' : 'cp'] = Number(words[i + 2]);
      i += 2;
    } else if (['depth', 'multipv', 'nodes', 'nps', 'time', 'currmovenumber'].includes(w)) {
      info[w] = Number(words[++i]);
    } else if (w === 'currmove') {
      info.currmove = words[++i];
    } else if (w === 'string') {
      return null;
    }
  }
  return info;
}

// State of the page.
let engine = null;
let searcher = null;
let game = new Chess();
let startFen = StartFen;  // where the game's moves start
let mode = 'play';
let human = 'w';
let over = null;  // how the game ended, once it has
let clock = null;  // { w, b: milliseconds left, inc, since: when the side to move's time began }
let ticker = null;
let lines = [];  // analysis lines by multipv number
let lastInfo = null;

const board = Chessground($('board'), {
  fen: StartFen,
  movable: { free: false, color: 'white', showDests: true, events: { after: onBoardMove } },
  premovable: { enabled: false },
  draggable: { showGhost: true },
  animation: { duration: 150 },
  drawable: { enabled: true, visible: true },
});

// chessground keeps the board's place on the page from its last resize or scroll, but the page
// moves the board without either (the clocks appear above it, the header's line wraps): take
// the place afresh whenever a press starts a move.
for (const press of ['mousedown', 'touchstart']) {
  $('board').addEventListener(press, () => board.state.dom.bounds.clear(), { capture: true, passive: true });
}

function colourName(side) { return side === 'w' ? 'white' : 'black'; }

function legalDests() {
  const dests = new Map();
  for (const move of game.moves({ verbose: true })) {
    if (!dests.has(move.from)) dests.set(move.from, []);
    dests.get(move.from).push(move.to);
  }
  return dests;
}

function uciMoves() { return game.history({ verbose: true }).map(m => m.from + m.to + (m.promotion || '')); }

function positionCommand() {
  const moves = uciMoves();
  const from = startFen === StartFen ? 'startpos' : `fen ${startFen}`;
  return `position ${from}${moves.length ? ` moves ${moves.join(' ')}` : ''}`;
}

// The board, the PGN and the FEN field as the game stands; whose pieces the mouse may move.
function showGame() {
  const history = game.history({ verbose: true });
  const last = history[history.length - 1];
  const mover = mode === 'analyse' ? 'both' : (!over && game.turn() === human && engine ? colourName(human) : undefined);
  board.set({
    fen: game.fen(),
    turnColor: colourName(game.turn()),
    lastMove: last ? [last.from, last.to] : undefined,
    check: game.inCheck() ? colourName(game.turn()) : false,
    movable: { color: mover, dests: legalDests() },
  });
  $('pgn').value = game.pgn();
  $('fen').value = game.fen();
  showClocks();
}

// Plays a move on the game; false when it is illegal there.
function play(from, to, promotion) {
  try {
    game.move({ from, to, promotion });
  } catch {
    return false;
  }
  return true;
}

// How the game has ended over the board, or null: [text, result].
function gameEnd() {
  const loser = game.turn();
  if (game.isCheckmate()) return [loser === human ? 'Checkmate: Ostrel wins.' : 'Checkmate: you win.', loser === 'w' ? '0-1' : '1-0'];
  if (game.isStalemate()) return ['Stalemate: a draw.', '1/2-1/2'];
  if (game.isThreefoldRepetition()) return ['A draw by threefold repetition.', '1/2-1/2'];
  if (game.isInsufficientMaterial()) return ['A draw: neither side can mate.', '1/2-1/2'];
  if (game.isDraw()) return ['A draw by the fifty-move rule.', '1/2-1/2'];
  return null;
}

function finish([text, result]) {
  over = text;
  stopClock();
  game.setHeader('Result', result);
  showGame();
  $('status').textContent = text;
}

// A promotion asks which piece; every other move is played at once.
function askPromotion() {
  return new Promise(resolve => {
    const box = $('promotion');
    box.hidden = false;
    box.onclick = event => {
      const piece = event.target.dataset?.piece;
      if (!piece) return;
      box.hidden = true;
      resolve(piece);
    };
  });
}

async function onBoardMove(from, to) {
  const piece = game.get(from);
  const promotes = piece?.type === 'p' && (to[1] === '8' || to[1] === '1');
  const promotion = promotes ? await askPromotion() : undefined;
  if (!play(from, to, promotion)) {
    showGame();
    return;
  }
  if (mode === 'analyse') {
    showGame();
    analyse();
    return;
  }
  passClock();
  const end = gameEnd();
  if (end) finish(end);
  else showGame();
  if (!end) engineMove();
}

// Play: the engine's move, on the clock or the time per move the page sets.
function engineMove() {
  if (over || mode !== 'play' || game.turn() === human) return;
  const [kind, a, b] = $('time-control').value.split(':');
  const go = kind === 'move' ? `go movetime ${a}`
    : `go wtime ${Math.max(1, Math.round(clock.w))} btime ${Math.max(1, Math.round(clock.b))} winc ${b * 1000} binc ${b * 1000}`;
  $('status').textContent = 'Ostrel is thinking…';
  searcher.start({
    position: positionCommand(),
    go,
    onInfo: info => showThinking(info),
    onBest: move => {
      if (over || mode !== 'play') return;
      if (!play(move.slice(0, 2), move.slice(2, 4), move[4])) {
        $('status').textContent = `Ostrel answered ${move}, which is no legal move here.`;
        return;
      }
      passClock();
      const end = gameEnd();
      if (end) finish(end);
      else {
        showGame();
        $('status').textContent = `Ostrel played ${game.history().slice(-1)[0]}. Your move.`;
      }
    },
  });
}

function scoreText(info, turn = game.turn()) {
  const sign = turn === 'w' ? 1 : -1;
  if (info.mate !== undefined) return `${info.mate * sign > 0 ? '+' : '-'}M${Math.abs(info.mate)}`;
  const cp = info.cp * sign / 100;
  return `${cp > 0 ? '+' : ''}${cp.toFixed(2)}`;
}

function speedText(nps) {
  return nps >= 1e6 ? `${(nps / 1e6).toFixed(2)} M` : `${Math.round((nps || 0) / 1e3)} k`;
}

// The moves of a line in SAN, numbered, from the current position; stops at a move it cannot play.
function sanLine(pv) {
  const copy = new Chess(game.fen());
  let text = '';
  for (const uci of pv) {
    const number = copy.moveNumber();
    let move;
    try {
      move = copy.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    } catch {
      break;
    }
    if (move.color === 'w') text += `${number}. `;
    else if (!text) text += `${number}… `;
    text += `${move.san} `;
  }
  return text.trim();
}

function showScoreBar(info) {
  const sign = game.turn() === 'w' ? 1 : -1;
  const share = info.mate !== undefined ? (info.mate * sign > 0 ? 1 : 0) : 1 / (1 + Math.exp(-0.004 * info.cp * sign));
  $('score-white').style.height = `${(share * 100).toFixed(1)}%`;
}

// What the engine does while it thinks, for play: its depth, score, speed and line.
function showThinking(info) {
  if (info.pv) {
    lastInfo = info;
    showScoreBar(info);
  }
  const shown = lastInfo || info;
  const parts = ['Ostrel is thinking:', `depth ${shown.depth ?? '…'}`];
  if (shown.pv) parts.push(scoreText(shown), `${speedText(shown.nps)}nodes/s`, sanLine(shown.pv.slice(0, 8)));
  if (info.currmove) parts.push(`(now on ${info.currmove})`);
  $('status').textContent = parts.join(' ');
}

// Analysis: an infinite search of the position on the board, its lines as they come.
function analyse() {
  lines = [];
  $('lines').replaceChildren();
  board.setAutoShapes([]);
  if (game.isGameOver()) {
    $('status').textContent = gameEnd()?.[0] || 'The game is over.';
    searcher.cancel();
    return;
  }
  searcher.setOption(`setoption name MultiPV value ${$('multipv').value}`);
  $('status').textContent = 'Analysing…';
  searcher.start({
    position: positionCommand(),
    go: 'go infinite',
    onInfo: info => {
      if (!info.pv) return;
      lines[info.multipv - 1] = info;
      showLines();
    },
  });
}

function showLines() {
  const rows = lines.filter(Boolean).map(info => {
    const row = document.createElement('tr');
    for (const [text, cls] of [[info.multipv], [scoreText(info)], [info.depth], [speedText(info.nps)], [sanLine(info.pv), 'pv']]) {
      const cell = document.createElement('td');
      cell.textContent = text;
      if (cls) cell.className = cls;
      row.append(cell);
    }
    return row;
  });
  $('lines').replaceChildren(...rows);
  const best = lines[0];
  if (!best) return;
  showScoreBar(best);
  board.setAutoShapes(lines.filter(Boolean).map((info, i) => ({
    orig: info.pv[0].slice(0, 2), dest: info.pv[0].slice(2, 4), brush: i === 0 ? 'green' : 'paleBlue',
  })));
  $('status').textContent = `Analysing: depth ${best.depth}, ${speedText(best.nps)}nodes/s`;
}

// The clocks: the side to move's time runs; a move adds the increment to the side that made it.
function resetClock() {
  stopClock();
  const [kind, base, inc] = $('time-control').value.split(':');
  clock = kind === 'clock' ? { w: base * 1000, b: base * 1000, inc: inc * 1000, since: performance.now() } : null;
  if (clock) ticker = setInterval(tick, 100);
}

function stopClock() {
  clearInterval(ticker);
  ticker = null;
}

function spend() {
  if (!clock) return;
  const now = performance.now();
  clock[game.turn()] -= now - clock.since;
  clock.since = now;
}

// Called once a move is on the board: the mover's time stops and gets its increment.
function passClock() {
  if (!clock || over) return;
  const now = performance.now();
  const mover = game.turn() === 'w' ? 'b' : 'w';
  clock[mover] += clock.inc - (now - clock.since);
  clock.since = now;
}

function tick() {
  if (!clock || over || mode !== 'play') return;
  spend();
  if (clock[game.turn()] <= 0) {
    clock[game.turn()] = 0;
    searcher.cancel();
    const flagged = game.turn();
    finish([flagged === human ? 'Your time is up: you lost on time.' : 'Ostrel\'s time is up: you win on time.', flagged === 'w' ? '0-1' : '1-0']);
    return;
  }
  showClocks();
}

function clockText(ms) {
  const seconds = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

function showClocks() {
  const shown = mode === 'play' && clock;
  const bottom = board.state.orientation === 'white' ? 'w' : 'b';
  for (const [id, side] of [['clock-bottom', bottom], ['clock-top', bottom === 'w' ? 'b' : 'w']]) {
    const element = $(id);
    element.hidden = !shown;
    if (!shown) continue;
    element.textContent = `${side === human ? 'You' : 'Ostrel'} ${clockText(clock[side])}`;
    element.classList.toggle('running', !over && game.turn() === side);
  }
}

function strengthSettings() {
  const value = $('strength').value;
  if (value === 'full') return ['setoption name UCI_LimitStrength value false'];
  return ['setoption name UCI_LimitStrength value true', `setoption name UCI_Elo value ${value}`];
}

function newGame() {
  searcher.cancel();
  const choice = $('colour').value;
  human = choice === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : choice;
  game = new Chess();
  startFen = StartFen;
  over = null;
  lastInfo = null;
  game.setHeader('Event', 'A game on the Ostrel page');
  game.setHeader('Date', new Date().toISOString().slice(0, 10).replaceAll('-', '.'));
  game.setHeader('White', human === 'w' ? 'You' : 'Ostrel');
  game.setHeader('Black', human === 'b' ? 'You' : 'Ostrel');
  board.set({ orientation: colourName(human) });
  board.setAutoShapes([]);
  $('score-white').style.height = '50%';
  searcher.setOption('setoption name MultiPV value 1');
  for (const line of strengthSettings()) searcher.setOption(line);
  searcher.setOption('ucinewgame');
  resetClock();
  showGame();
  $('status').textContent = human === 'w' ? 'Your move.' : 'Ostrel is thinking…';
  engineMove();
}

// Take back: the person's last move, and the engine's reply to it if it came; the person is to
// move again in the position before it.
function takeBack() {
  if (mode !== 'play') return;
  const plies = game.turn() === human ? 2 : 1;
  if (game.history().length < plies) return;
  searcher.cancel();
  for (let i = 0; i < plies; i++) game.undo();
  over = null;
  game.removeHeader('Result');
  if (clock && !ticker) ticker = setInterval(tick, 100);
  if (clock) clock.since = performance.now();
  showGame();
  $('status').textContent = 'Taken back. Your move.';
  engineMove();
}

function setMode(next) {
  if (next === mode) return;
  mode = next;
  $('mode-play').classList.toggle('active', mode === 'play');
  $('mode-analyse').classList.toggle('active', mode === 'analyse');
  $('play-panel').hidden = mode !== 'play';
  $('analyse-panel').hidden = mode !== 'analyse';
  searcher.cancel();
  board.setAutoShapes([]);
  if (mode === 'analyse') {
    stopClock();
    showGame();
    analyse();
  } else {
    searcher.setOption('setoption name MultiPV value 1');
    newGame();
  }
}

function loadFen() {
  const fen = $('fen').value.trim();
  try {
    game = new Chess(fen);
  } catch (error) {
    $('status').textContent = `That FEN cannot be set: ${error.message}`;
    return;
  }
  startFen = game.fen();
  showGame();
  analyse();
}

function loadPgn() {
  const next = new Chess();
  try {
    next.loadPgn($('pgn').value);
  } catch (error) {
    $('status').textContent = `That PGN cannot be read: ${error.message}`;
    return;
  }
  game = next;
  startFen = game.getHeaders().FEN || StartFen;
  showGame();
  analyse();
}

function onEngineNote(text) {
  if (/parameters changed|personalityFile .* cannot be read/.test(text)) $('status').textContent = `Ostrel: ${text}`;
}

async function loadPersonality(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  engine.writeFile(PersonalityPath, bytes);
  searcher.setOption(`setoption name personalityFile value ${PersonalityPath}`);
}

function fail(text) {
  const box = $('failure');
  box.hidden = false;
  box.textContent = text;
  $('status').textContent = 'The engine is not running.';
  $('engine-build').textContent = 'no engine';
}

const BuildNames = {
  'ostrel-threads': 'engine: WebAssembly, threaded build',
  ostrel: 'engine: WebAssembly, shared-memory build (one thread)',
  'ostrel-async': 'engine: WebAssembly, message build (this page is not cross-origin isolated, so the slower one-thread build runs)',
};

// The Threads choice, up to the most the engine's uci reply offers (1 in the one-thread builds).
function offerThreads(line) {
  const most = Number(/^option name Threads type spin .* max (\d+)$/.exec(line)?.[1]);
  if (!most) return;
  const select = $('threads');
  select.replaceChildren(...Array.from({ length: most }, (_, i) => new Option(String(i + 1))));
  select.disabled = most === 1;
  select.title = most === 1 ? 'this build searches in one thread' : 'search threads (the Threads option)';
  if (most > 1) $('engine-build').textContent = `${BuildNames[engine.build]}, 1 to ${most} threads`;
}

function setThreads() {
  searcher.setOption(`setoption name Threads value ${$('threads').value}`);
  if (mode === 'analyse') analyse();
}

async function startEngine() {
  // ?build=NAME asks for a build (one the page can run), to compare them.
  let build = pickBuild(globalThis, new URLSearchParams(location.search).get('build'));
  if (!build) {
    fail('This browser cannot run Ostrel: it needs WebAssembly and Web Workers, which it does not offer (or which are turned off).');
    return;
  }
  try {
    engine = await startBrowserEngine(Base, build);
  } catch (error) {
    // A browser that shares memory but cannot start the threaded build's thread workers still
    // runs its one-thread twin.
    if (build !== 'ostrel-threads') {
      fail(`Ostrel could not start in this browser: ${error.message}`);
      return;
    }
    try {
      build = 'ostrel';
      engine = await startBrowserEngine(Base, build);
    } catch (again) {
      fail(`Ostrel could not start in this browser: ${again.message}`);
      return;
    }
  }
  engine.exited.then(() => fail('The engine has stopped.'));
  searcher = new Searcher(engine);
  $('engine-build').textContent = BuildNames[build];
  engine.onLine(line => offerThreads(line));
  engine.send('uci');
  engine.send('isready');
  newGame();
}

$('new-game').onclick = () => newGame();
$('take-back').onclick = () => takeBack();
$('flip').onclick = $('analyse-flip').onclick = () => { board.toggleOrientation(); showClocks(); };
$('mode-play').onclick = () => setMode('play');
$('mode-analyse').onclick = () => setMode('analyse');
$('multipv').onchange = () => analyse();
$('analyse-stop').onclick = () => { searcher.stop(); $('status').textContent = 'Stopped.'; };
$('analyse-back').onclick = () => { game.undo(); showGame(); analyse(); };
$('load-fen').onclick = () => loadFen();
$('load-pgn').onclick = () => loadPgn();
$('copy-pgn').onclick = () => navigator.clipboard?.writeText($('pgn').value).catch(() => $('pgn').select());
$('personality').onchange = event => event.target.files[0] && loadPersonality(event.target.files[0]);
$('time-control').onchange = () => newGame();
$('colour').onchange = () => newGame();
$('strength').onchange = () => { for (const line of strengthSettings()) searcher.setOption(line); };
$('threads').onchange = () => setThreads();

// What the tests read: the game as the page keeps it, and the engine.
window.ostrelPage = { get game() { return game; }, get build() { return engine?.build; }, get engine() { return engine; }, board };

startEngine();
