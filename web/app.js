// The page: a board to play Ostrel on and an analysis board, over the engine in its worker.
// chess.js keeps each game and its rules; chessground draws the board and takes the moves.
// The Play game and the analysis are two records of their own, so that neither mode ever
// touches the other's moves, and both are kept in localStorage with the settings.
import { Chessground } from './lib/chessground.min.js';
import { Chess } from './lib/chess.js';
import { pickBuild, startBrowserEngine } from './engine.js';
import { countVariations, explainChange, parseEvalTrace, parseInfo, parseOption } from './uci.js';

const $ = id => document.getElementById(id);
const Base = new URL('./', import.meta.url).href;
const StartFen = new Chess().fen();
const PersonalityPath = '/personality.txt';
const StorageKey = 'ostrel-page';
const MateCp = 1000;  // where a mate sits on the graph and the score bar

// The engine's work, one request at a time: searches, `eval` traces and position checks. A new
// search stops the running one first and starts once its bestmove is in; a stopped search's
// bestmove is dropped. Options go out only between requests, where the engine takes them.
// Nothing is sent before the engine has answered the page's first isready.
class Searcher {
  constructor(engine) {
    this.engine = engine;
    this.current = null;
    this.queue = [];
    this.settings = [];
    this.ready = false;
    engine.onLine(line => this.hear(line));
  }

  // request: { kind: 'search', position, go, onInfo(info), onBest(move), onRefused(text) }, or
  // { kind: 'eval' | 'check', position, onDone(lines, refusal) }.
  start(request) {
    this.queue = [request];
    if (this.current) this.drop();
    else this.run();
  }

  // After what runs and waits already, without stopping it.
  enqueue(request) {
    this.queue.push(request);
    if (!this.current) this.run();
  }

  // Stops the running search; its bestmove still counts (the analysis's Stop).
  stop() {
    const request = this.current;
    if (!request || request.kind !== 'search' || request.stopSent) return;
    request.stopSent = true;
    this.engine.send('stop');
  }

  drop() {
    if (!this.current) return;
    this.current.dropped = true;
    this.stop();
  }

  cancel() {
    this.queue = [];
    this.drop();
  }

  setOption(line) {
    this.settings.push(line);
    if (!this.current) this.flushSettings();
  }

  flushSettings() {
    if (!this.ready) return;
    for (const line of this.settings) this.engine.send(line);
    this.settings = [];
  }

  run() {
    if (!this.ready || this.current) return;
    this.flushSettings();
    const request = this.queue.shift();
    if (!request) return;
    this.current = Object.assign(request, { lines: [], refusal: null });
    this.engine.send(request.position);
    if (request.kind === 'search') this.engine.send(request.go);
    else {
      if (request.kind === 'eval') this.engine.send('eval');
      this.engine.send('isready');
    }
  }

  hear(line) {
    if (line.startsWith('info string')) onEngineNote(line.slice(12));
    if (line === 'readyok' && !this.ready) {
      this.ready = true;
      this.run();
      return;
    }
    const request = this.current;
    if (!request) return;
    const refusal = /^info string ((invalid fen|position refused|no valid position).*)$/.exec(line);
    if (refusal && !request.refusal) request.refusal = refusal[1];
    if (request.kind !== 'search') {
      if (line !== 'readyok') {
        request.lines.push(line);
        return;
      }
      this.current = null;
      if (!request.dropped) request.onDone?.(request.lines, request.refusal);
      this.run();
      return;
    }
    if (line.startsWith('info ') && !request.dropped) {
      const info = parseInfo(line);
      if (info) request.onInfo?.(info);
    } else if (line.startsWith('bestmove')) {
      this.current = null;
      if (!request.dropped) {
        if (request.refusal) request.onRefused?.(request.refusal);
        else request.onBest?.(line.split(' ')[1]);
      }
      this.run();
    }
  }
}

// A game as the page keeps it: the rules' record, where it starts, the position shown (a ply
// count from the start; the last one unless the person walks back) and, per ply, the engine's
// evaluation in centipawns from white's side, for the graph.
function newRecord(startFen = StartFen) {
  return { game: new Chess(startFen), startFen, moves: [], ply: 0, evals: [] };
}

function refresh(record) {
  record.moves = record.game.history({ verbose: true });
  record.ply = Math.min(record.ply, record.moves.length);
}

function fenAt(record, ply = record.ply) { return ply === 0 ? record.startFen : record.moves[ply - 1].after; }
function atEnd(record) { return record.ply === record.moves.length; }
function uciOf(move) { return move.from + move.to + (move.promotion || ''); }

function positionCommand(record, ply = record.ply) {
  const moves = record.moves.slice(0, ply).map(uciOf);
  const from = record.startFen === StartFen ? 'startpos' : `fen ${record.startFen}`;
  return `position ${from}${moves.length ? ` moves ${moves.join(' ')}` : ''}`;
}

// State of the page.
let engine = null;
let searcher = null;
let mode = 'play';
let play = newRecord();
let analysis = newRecord();
let human = 'w';
let over = null;  // how the Play game ended, once it has: { text, result, how }
let clock = null;  // { w, b: milliseconds left, inc, since: when the side to move's time began }
let ticker = null;
let playVersion = 0;  // counts changes of the Play game, so the analysis knows when to copy it
let analysedVersion = -1;
let lines = [];  // analysis lines by multipv number
let lastInfo = null;  // the engine's last search result in Play
let engineScore = null;  // its last score in Play, from its own side, for a draw offer
let analysisRunning = true;  // the analysis's Stop and Go
let promotionDone = null;  // resolves the open promotion choice
let soundsPlayed = 0;
const options = new Map();  // the engine's options, from its uci reply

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

const colourName = side => (side === 'w' ? 'white' : 'black');
const sideName = side => (side === 'w' ? 'White' : 'Black');
const shown = () => (mode === 'play' ? play : analysis);
const thinkingShown = () => $('show-thinking').checked;

function legalDests(chess) {
  const dests = new Map();
  for (const move of chess.moves({ verbose: true })) {
    if (!dests.has(move.from)) dests.set(move.from, []);
    dests.get(move.from).push(move.to);
  }
  return dests;
}

// The board, the move list, the graph, the PGN and the FEN as the shown record stands; whose
// pieces the mouse may move (in Play only at the game's last position, on the person's turn).
function showBoard() {
  const record = shown();
  const chess = new Chess(fenAt(record));
  const last = record.moves[record.ply - 1];
  let mover;
  if (mode === 'analyse') mover = 'both';
  else if (!over && engine && atEnd(record) && chess.turn() === human) mover = colourName(human);
  board.set({
    fen: chess.fen(),
    turnColor: colourName(chess.turn()),
    lastMove: last ? [last.from, last.to] : undefined,
    check: chess.inCheck() ? colourName(chess.turn()) : false,
    movable: { color: mover, dests: legalDests(chess) },
  });
  if (mode === 'play' && !atEnd(record)) board.setAutoShapes([]);
  $('pgn').value = record.game.pgn();
  $('fen').value = chess.fen();
  showMoves();
  showGraph();
  showOpening();
  showClocks();
  showButtons();
  $('score-bar').classList.toggle('hidden', mode === 'play' && !thinkingShown() && !over);
}

function showMoves() {
  const record = shown();
  const list = $('moves');
  const items = [];
  record.moves.forEach((move, i) => {
    const item = document.createElement('li');
    if (move.color === 'w' || i === 0) {
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = move.color === 'w' ? `${moveNumberOf(record, i)}.` : `${moveNumberOf(record, i)}…`;
      item.append(number);
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = move.san;
    button.dataset.ply = String(i + 1);
    if (i + 1 === record.ply) button.className = 'current';
    item.append(button);
    items.push(item);
  });
  const result = record === play ? over?.result : null;
  if (result) {
    const item = document.createElement('li');
    item.innerHTML = `<span class="result">${result}</span>`;
    items.push(item);
  }
  list.replaceChildren(...items);
  list.querySelector('.current')?.scrollIntoView({ block: 'nearest' });
}

function moveNumberOf(record, index) {
  const startNumber = Number(record.startFen.split(' ')[5] || 1);
  const blackFirst = record.startFen.split(' ')[1] === 'b';
  return startNumber + Math.floor((index + (blackFirst ? 1 : 0)) / 2);
}

// Walks the shown record to a ply; the analysis follows the position shown.
function goTo(ply) {
  const record = shown();
  closePromotion();
  const target = Math.max(0, Math.min(record.moves.length, ply));
  if (target === record.ply) return;
  record.ply = target;
  showBoard();
  save();
  if (mode === 'analyse') analyse();
  else if (!atEnd(record)) setStatus(`Move ${target} of ${record.moves.length}: → or End brings back the game.`);
  else showPlayStatus();
}

// The graph of the engine's evaluations, white's side up, on the score bar's scale (a pawn is a
// fifth of the way to the top, a mate nearly all of it, so that an ordinary game is not a flat
// line); a click goes to the ply under it. In Play it shows only once the game is over or the
// thinking is shown.
function showGraph() {
  const record = shown();
  const graph = $('graph');
  graph.toggleAttribute('hidden', mode === 'play' && !thinkingShown() && !over);
  const plies = Math.max(record.moves.length, 1);
  const x = ply => (ply / plies) * 400;
  const y = cp => 40 - 38 * (2 / (1 + Math.exp(-0.004 * cp)) - 1);
  const points = [];
  for (let ply = 0; ply <= record.moves.length; ply++) {
    if (record.evals[ply] !== undefined && record.evals[ply] !== null) points.push(`${x(ply).toFixed(1)},${y(record.evals[ply]).toFixed(1)}`);
  }
  const area = points.length ? `<polygon class="white-area" points="${x(0)},80 ${points.join(' ')} ${x(record.moves.length)},80"/>` : '';
  graph.innerHTML = `${area}<line class="axis" x1="0" y1="40" x2="400" y2="40"/>`
    + (points.length ? `<polyline class="line" points="${points.join(' ')}"/>` : '')
    + `<line class="here" x1="${x(record.ply)}" y1="0" x2="${x(record.ply)}" y2="80"/>`;
  graph.dataset.points = String(points.length);
}

// The opening's name: that of the latest position of the game up to the one shown that the
// table names (the table is loaded once, when first wanted).
let openings = null;
let openingsLoading = null;
function showOpening() {
  const record = shown();
  if (!openings) {
    openingsLoading ??= fetch(`${Base}lib/openings.tsv`).then(r => (r.ok ? r.text() : '')).then(text => {
      openings = new Map();
      for (const row of text.split('\n')) {
        const [key, eco, name] = row.split('\t');
        if (name) openings.set(key, `${eco} ${name}`);
      }
      showOpening();
    }).catch(() => { openings = new Map(); });
    return;
  }
  let name = '';
  for (let ply = record.ply; ply >= 0 && !name; ply--) name = openings.get(fenAt(record, ply).split(' ').slice(0, 3).join(' ')) || '';
  $('opening').textContent = name || '\u00a0';
}

function showButtons() {
  const playing = mode === 'play' && !over && engine;
  const yourTurn = playing && atEnd(play) && play.game.turn() === human;
  $('take-back').disabled = mode !== 'play' || (over && over.how !== 'board') || play.moves.length === 0;
  $('take-back').title = over && over.how !== 'board' ? 'a game ended on time, by resignation or by agreement stays as it ended' : '';
  $('resign').disabled = !playing || play.moves.length === 0;
  $('offer-draw').disabled = !yourTurn || play.moves.length < 2;
  $('hint').disabled = !yourTurn;
  $('analyse-stop').textContent = analysisRunning ? 'Stop' : 'Go';
}

function setStatus(text) { $('status').textContent = text; }

// The input note beside the FEN and PGN boxes: an error stays until the person changes the box
// or loads something, whatever the analysis says meanwhile.
function note(text, kind = 'error') {
  const box = $('input-note');
  box.hidden = !text;
  box.textContent = text || '';
  box.classList.toggle('info', kind === 'info');
}

// Move sounds, made by the Web Audio API (no files): a tick for a move, a lower knock for a
// capture, two notes for a check and three for the end of a game.
let audio = null;
function sound(kind) {
  if (!$('sound').checked) return;
  soundsPlayed++;
  try {
    audio ??= new AudioContext();
    if (audio.state === 'suspended') audio.resume();
    const notes = { move: [[660, 0]], capture: [[330, 0]], check: [[660, 0], [880, 0.09]], end: [[523, 0], [659, 0.12], [784, 0.24]] }[kind];
    for (const [frequency, at] of notes) {
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      const start = audio.currentTime + at;
      oscillator.type = kind === 'capture' ? 'square' : 'triangle';
      oscillator.frequency.value = frequency;
      gain.gain.setValueAtTime(0.15, start);
      gain.gain.exponentialRampToValueAtTime(0.001, start + 0.08);
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(start);
      oscillator.stop(start + 0.09);
    }
  } catch {
    // A browser without audio plays none.
  }
}

function moveSound(move, chess) {
  if (chess.isGameOver()) sound('end');
  else if (chess.inCheck()) sound('check');
  else sound(move.captured ? 'capture' : 'move');
}

// Plays a move on a record at its last position; the move, or null when it is illegal there.
function playOn(record, from, to, promotion) {
  let move;
  try {
    move = record.game.move({ from, to, promotion });
  } catch {
    return null;
  }
  refresh(record);
  record.ply = record.moves.length;
  record.evals.length = Math.min(record.evals.length, record.ply);
  moveSound(move, record.game);
  return move;
}

// How a game stands over the board, or null: [text, result]. In Play the text speaks to the
// person; in analysis it only says what happened.
function boardEnd(chess, forPlay) {
  const loser = chess.turn();
  if (chess.isCheckmate()) {
    const text = forPlay ? (loser === human ? 'Checkmate: Ostrel wins.' : 'Checkmate: you win.')
      : `Checkmate: ${sideName(loser === 'w' ? 'b' : 'w').toLowerCase()} wins.`;
    return [text, loser === 'w' ? '0-1' : '1-0'];
  }
  if (chess.isStalemate()) return ['Stalemate: a draw.', '1/2-1/2'];
  if (chess.isThreefoldRepetition()) return ['A draw by threefold repetition.', '1/2-1/2'];
  if (chess.isInsufficientMaterial()) return ['A draw: neither side can mate.', '1/2-1/2'];
  if (chess.isDraw()) return ['A draw by the fifty-move rule.', '1/2-1/2'];
  return null;
}

function finish(text, result, how) {
  over = { text, result, how };
  stopClock();
  searcher?.cancel();
  play.game.setHeader('Result', result);
  if (how !== 'board') play.game.setHeader('Termination', { time: 'time forfeit', resign: 'normal', draw: 'normal' }[how]);
  playVersion++;
  showBoard();
  setStatus(text);
  save();
}

// A promotion asks which piece, in the mover's colour; Escape, the ✕ or a press elsewhere
// cancels it and the pawn goes back.
function askPromotion(colour) {
  closePromotion();
  const box = $('promotion');
  const glyphs = colour === 'w' ? { q: '♕', r: '♖', b: '♗', n: '♘' } : { q: '♛', r: '♜', b: '♝', n: '♞' };
  for (const button of box.querySelectorAll('button[data-piece]')) {
    if (button.dataset.piece) button.textContent = glyphs[button.dataset.piece];
  }
  box.hidden = false;
  box.querySelector('button').focus();
  return new Promise(resolve => {
    promotionDone = resolve;
    box.onclick = event => {
      const piece = event.target.closest('button')?.dataset.piece;
      if (piece !== undefined) closePromotion(piece || null);
    };
  });
}

function closePromotion(piece = null) {
  const done = promotionDone;
  promotionDone = null;
  $('promotion').hidden = true;
  if (done) {
    done(piece);
    if (!piece) showBoard();
  }
}

document.addEventListener('pointerdown', event => {
  if (promotionDone && !event.target.closest('#promotion')) closePromotion();
}, { capture: true });

async function onBoardMove(from, to) {
  const record = shown();
  const chess = new Chess(fenAt(record));
  const piece = chess.get(from);
  const promotes = piece?.type === 'p' && (to[1] === '8' || to[1] === '1');
  const promotion = promotes ? await askPromotion(piece.color) : undefined;
  if (promotes && !promotion) return;
  if (record !== shown()) return;  // the mode changed while the box was open
  if (mode === 'analyse') {
    // A move away from the last position starts a new continuation from it.
    while (record.moves.length > record.ply) {
      record.game.undo();
      refresh(record);
    }
    if (!playOn(record, from, to, promotion)) return showBoard();
    showBoard();
    save();
    analyse();
    return;
  }
  if (!atEnd(record) || !playOn(record, from, to, promotion)) return showBoard();
  playVersion++;
  passClock();
  const end = boardEnd(play.game, true);
  if (end) finish(...end, 'board');
  else {
    showBoard();
    save();
    engineMove();
  }
}

// Play: the engine's move, on the clock or the time per move the page sets.
function engineMove() {
  if (over || mode !== 'play' || play.game.turn() === human || !searcher) return;
  const [kind, a, b] = play.timeControl.split(':');
  const go = kind === 'move' ? `go movetime ${a}`
    : `go wtime ${Math.max(1, Math.round(clock.w))} btime ${Math.max(1, Math.round(clock.b))} winc ${b * 1000} binc ${b * 1000}`;
  const fen = play.game.fen();
  const ply = play.moves.length;
  lastInfo = null;
  showPlayStatus();
  searcher.start({
    kind: 'search',
    position: positionCommand(play, ply),
    go,
    onInfo: info => showThinking(info, fen),
    onBest: move => {
      if (over || mode !== 'play' || play.moves.length !== ply) return;
      if (lastInfo) {
        play.evals[ply] = whiteCp(lastInfo, fen);
        engineScore = lastInfo.mate !== undefined ? Math.sign(lastInfo.mate) * MateCp : lastInfo.cp;
      }
      if (!playOn(play, move.slice(0, 2), move.slice(2, 4), move[4])) {
        setStatus(`Ostrel answered ${move}, which is no legal move here.`);
        return;
      }
      playVersion++;
      passClock();
      const end = boardEnd(play.game, true);
      if (end) finish(...end, 'board');
      else {
        showBoard();
        save();
        showPlayStatus();
      }
    },
  });
}

function showPlayStatus() {
  if (mode !== 'play') return;
  if (over) return setStatus(over.text);
  if (play.game.turn() === human) {
    const last = play.moves[play.moves.length - 1];
    setStatus(last && last.color !== human ? `Ostrel played ${last.san}. Your move.` : 'Your move.');
  } else setStatus('Ostrel is thinking…');
}

// A score in centipawns from white's side; a mate counts as MateCp.
function whiteCp(info, fen) {
  const sign = fen.split(' ')[1] === 'w' ? 1 : -1;
  if (info.mate !== undefined) return (info.mate > 0 ? 1 : -1) * sign * MateCp;
  return info.cp * sign;
}

function scoreText(info, fen) {
  const sign = fen.split(' ')[1] === 'w' ? 1 : -1;
  if (info.mate !== undefined) return `${info.mate * sign > 0 ? '+' : '-'}M${Math.abs(info.mate)}`;
  const cp = info.cp * sign / 100;
  return `${cp > 0 ? '+' : ''}${cp.toFixed(2)}`;
}

function speedText(nps) {
  return nps >= 1e6 ? `${(nps / 1e6).toFixed(2)} M` : `${Math.round((nps || 0) / 1e3)} k`;
}

// A move of the engine's (long algebraic) in SAN in the position of fen, or the move as it came
// when it is no legal move there.
function sanOf(uci, fen) {
  try {
    return new Chess(fen).move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }).san;
  } catch {
    return uci;
  }
}

// The moves of a line in SAN, numbered, from fen; stops at a move it cannot play.
function sanLine(pv, fen) {
  const copy = new Chess(fen);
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

function showScoreBar(info, fen) {
  const share = 1 / (1 + Math.exp(-0.004 * whiteCp(info, fen)));
  $('score-white').style.height = `${(share * 100).toFixed(1)}%`;
}

// What the engine does while it thinks in Play, when the person wants to see it: its depth,
// score, speed and line, every move in SAN.
function showThinking(info, fen) {
  if (info.pv) lastInfo = info;
  if (mode !== 'play' || !thinkingShown() || !atEnd(play)) return;
  const latest = lastInfo || info;
  if (lastInfo) showScoreBar(lastInfo, fen);
  const parts = [`Ostrel is thinking: depth ${latest.depth ?? '…'}`];
  if (latest.pv) parts.push(scoreText(latest, fen), `${speedText(latest.nps)} nodes/s`, sanLine(latest.pv.slice(0, 8), fen));
  if (info.currmove) parts.push(`(now on ${sanOf(info.currmove, fen)})`);
  setStatus(parts.join(' '));
}

// Analysis: an infinite search of the position shown, its lines as they come.
function analyse() {
  if (mode !== 'analyse' || !searcher) return;
  lines = [];
  $('lines').replaceChildren();
  board.setAutoShapes([]);
  const fen = fenAt(analysis);
  const chess = new Chess(fen);
  const end = boardEnd(chess, false);
  if (end) {
    searcher.cancel();
    setStatus(end[0]);
    return;
  }
  if (!analysisRunning) {
    searcher.cancel();
    setStatus('Stopped: Go analyses the position shown.');
    return;
  }
  searcher.setOption(`setoption name MultiPV value ${$('multipv').value}`);
  setStatus('Analysing…');
  const ply = analysis.ply;
  searcher.start({
    kind: 'search',
    position: positionCommand(analysis),
    go: 'go infinite',
    onInfo: info => {
      if (!info.pv || info.pv.length === 0 || info.bound) return;
      lines[info.multipv - 1] = info;
      if (info.multipv === 1) analysis.evals[ply] = whiteCp(info, fen);
      showLines(fen);
    },
    onBest: () => {
      showGraph();
      save();
      const best = lines[0];
      setStatus(best ? `Stopped at depth ${best.depth}: Go goes on.` : 'Stopped.');
    },
    onRefused: text => setStatus(`The engine refuses this position: ${text}.`),
  });
}

function showLines(fen) {
  const rows = lines.filter(Boolean).map(info => {
    const row = document.createElement('tr');
    for (const [text, cls] of [[info.multipv], [scoreText(info, fen)], [info.depth], [speedText(info.nps)], [sanLine(info.pv, fen), 'pv']]) {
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
  showScoreBar(best, fen);
  board.setAutoShapes(lines.filter(Boolean).map((info, i) => ({
    orig: info.pv[0].slice(0, 2), dest: info.pv[0].slice(2, 4), brush: i === 0 ? 'green' : 'paleBlue',
  })));
  setStatus(`Analysing: depth ${best.depth}, ${speedText(best.nps)} nodes/s`);
}

function toggleAnalysis() {
  analysisRunning = !analysisRunning;
  if (analysisRunning) analyse();
  else searcher?.stop();
  showButtons();
  save();
}

// The clocks: the side to move's time runs; a move adds the increment to the side that made it.
function resetClock(timeControl) {
  stopClock();
  const [kind, base, inc] = timeControl.split(':');
  clock = kind === 'clock' ? { w: base * 1000, b: base * 1000, inc: inc * 1000, since: performance.now() } : null;
  startClock();
}

function startClock() {
  stopClock();
  if (!clock || over) return;
  clock.since = performance.now();
  ticker = setInterval(tick, 100);
}

function stopClock() {
  clearInterval(ticker);
  ticker = null;
}

// Called once a move is on the board: the mover's time stops and gets its increment.
function passClock() {
  if (!clock || over) return;
  const now = performance.now();
  const mover = play.game.turn() === 'w' ? 'b' : 'w';
  clock[mover] += clock.inc - (now - clock.since);
  clock.since = now;
}

function tick() {
  if (!clock || over || mode !== 'play') return;
  const now = performance.now();
  const side = play.game.turn();
  clock[side] -= now - clock.since;
  clock.since = now;
  if (clock[side] <= 0) {
    clock[side] = 0;
    finish(side === human ? 'Your time is up: you lost on time.' : 'Ostrel\'s time is up: you win on time.', side === 'w' ? '0-1' : '1-0', 'time');
    return;
  }
  showClocks();
}

function clockText(ms) {
  const seconds = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

function showClocks() {
  const visible = mode === 'play' && clock;
  const bottom = board.state.orientation === 'white' ? 'w' : 'b';
  for (const [id, side] of [['clock-bottom', bottom], ['clock-top', bottom === 'w' ? 'b' : 'w']]) {
    const element = $(id);
    element.hidden = !visible;
    if (!visible) continue;
    element.textContent = `${side === human ? 'You' : 'Ostrel'} ${clockText(clock[side])}`;
    element.classList.toggle('running', !over && play.game.turn() === side);
  }
}

function strengthSettings() {
  const value = $('strength').value;
  if (value === 'full') return ['setoption name UCI_LimitStrength value false'];
  return ['setoption name UCI_LimitStrength value true', `setoption name UCI_Elo value ${value}`];
}

// A game in progress: one with moves that has not ended. Changing the colour or the time then
// waits for the next game instead of throwing this one away.
const inProgress = () => play.moves.length > 0 && !over;

function newGame() {
  searcher?.cancel();
  closePromotion();
  const choice = $('colour').value;
  human = choice === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : choice;
  play = newRecord();
  play.timeControl = $('time-control').value;
  over = null;
  lastInfo = null;
  engineScore = null;
  playVersion++;
  play.game.setHeader('Event', 'A game on the Ostrel page');
  play.game.setHeader('Date', new Date().toISOString().slice(0, 10).replaceAll('-', '.'));
  play.game.setHeader('White', human === 'w' ? 'You' : 'Ostrel');
  play.game.setHeader('Black', human === 'b' ? 'You' : 'Ostrel');
  board.set({ orientation: colourName(human) });
  board.setAutoShapes([]);
  $('score-white').style.height = '50%';
  $('settings-note').hidden = true;
  searcher?.setOption('setoption name MultiPV value 1');
  for (const line of strengthSettings()) searcher?.setOption(line);
  searcher?.setOption('ucinewgame');
  resetClock(play.timeControl);
  showBoard();
  save();
  showPlayStatus();
  engineMove();
}

function onGameSetting() {
  if (inProgress()) {
    $('settings-note').hidden = false;
    $('settings-note').textContent = 'The new colour and time apply from the next game (New game); this one goes on as it began.';
    save();
  } else newGame();
}

// Take back: the person's last move, and the engine's reply to it if it came; the person is to
// move again in the position before it. A game lost on time, resigned or agreed drawn stays as
// it ended: its clock cannot be taken back.
function takeBack() {
  if (mode !== 'play' || (over && over.how !== 'board')) return;
  const plies = play.game.turn() === human ? 2 : 1;
  if (play.moves.length < plies) return;
  searcher.cancel();
  for (let i = 0; i < plies; i++) play.game.undo();
  refresh(play);
  play.ply = play.moves.length;
  play.evals.length = Math.min(play.evals.length, play.ply + 1);
  over = null;
  play.game.removeHeader('Result');
  playVersion++;
  startClock();
  showBoard();
  save();
  setStatus('Taken back. Your move.');
  engineMove();
}

function resign() {
  if (mode !== 'play' || over || play.moves.length === 0) return;
  finish('You resigned: Ostrel wins.', human === 'w' ? '0-1' : '1-0', 'resign');
  sound('end');
}

// Ostrel takes a draw when its last search gave it no more than a tenth of a pawn.
function offerDraw() {
  if (mode !== 'play' || over || play.game.turn() !== human) return;
  if (engineScore !== null && engineScore <= 10) {
    finish('Ostrel accepts the draw.', '1/2-1/2', 'draw');
    sound('end');
  } else setStatus('Ostrel declines the draw: it thinks it stands better. Your move.');
}

// A hint: a one-second search from the person's position, its move drawn as an arrow.
function hint() {
  if (mode !== 'play' || over || play.game.turn() !== human || !atEnd(play)) return;
  const fen = play.game.fen();
  const ply = play.moves.length;
  setStatus('Looking for a hint…');
  searcher.start({
    kind: 'search',
    position: positionCommand(play),
    go: 'go movetime 1000',
    onBest: move => {
      if (mode !== 'play' || play.moves.length !== ply || over) return;
      board.setAutoShapes([{ orig: move.slice(0, 2), dest: move.slice(2, 4), brush: 'blue' }]);
      setStatus(`Hint: ${sanOf(move, fen)}. Your move.`);
    },
  });
}

function setMode(next) {
  if (next === mode) return;
  closePromotion();
  searcher?.cancel();
  board.setAutoShapes([]);
  $('explanation').hidden = true;
  mode = next;
  $('mode-play').classList.toggle('active', mode === 'play');
  $('mode-analyse').classList.toggle('active', mode === 'analyse');
  $('play-panel').hidden = mode !== 'play';
  $('analyse-panel').hidden = mode !== 'analyse';
  if (mode === 'analyse') {
    stopClock();
    // The analysis takes up the Play game whenever that has changed since it last did.
    if (analysedVersion !== playVersion) {
      analysis = copyRecord(play);
      analysedVersion = playVersion;
    }
    board.set({ orientation: board.state.orientation });
    showBoard();
    save();
    analyse();
  } else {
    searcher?.setOption('setoption name MultiPV value 1');
    board.set({ orientation: colourName(human) });
    startClock();
    showBoard();
    save();
    showPlayStatus();
    engineMove();
  }
}

function copyRecord(record) {
  const copy = newRecord(record.startFen);
  copy.game.loadPgn(record.game.pgn());
  refresh(copy);
  copy.ply = record.ply;
  copy.evals = [...record.evals];
  return copy;
}

// A FEN or PGN from the boxes: what chess.js refuses is said beside the box, and so is what
// the engine refuses (it knows rules chess.js does not check: the side not to move in check,
// more than 16 men a side); either way the position shown stays.
function checkWithEngine(record, then) {
  searcher.start({
    kind: 'check',
    position: positionCommand(record, record.moves.length),
    onDone: (_, refusal) => {
      if (refusal) {
        note(`The engine refuses this position: ${refusal}.`);
        analyse();
      } else then();
    },
  });
}

function loadFen() {
  const fen = $('fen').value.trim();
  let record;
  try {
    record = newRecord(new Chess(fen).fen());
  } catch (error) {
    note(`That FEN cannot be set: ${error.message}`);
    return;
  }
  checkWithEngine(record, () => {
    note('');
    analysis = record;
    showBoard();
    save();
    analyse();
  });
}

function loadPgn() {
  const text = $('pgn').value;
  const chess = new Chess();
  try {
    chess.loadPgn(text);
  } catch (error) {
    note(`That PGN cannot be read: ${error.message}`);
    return;
  }
  const headers = chess.getHeaders();
  const record = newRecord(headers.FEN || StartFen);
  record.game = chess;
  refresh(record);
  record.ply = record.moves.length;
  checkWithEngine(record, () => {
    const dropped = countVariations(text);
    const comments = chess.getComments().length;
    note(dropped ? `Loaded the main line${comments ? ` with its ${comments} comment${comments > 1 ? 's' : ''}` : ''}; `
      + `${dropped} variation${dropped > 1 ? 's were' : ' was'} dropped (this page keeps one line).` : '', 'info');
    analysis = record;
    showBoard();
    save();
    analyse();
  });
}

// Explain this move: the evaluation's own terms (the engine's `eval` trace) before and after a
// move, the change of each for the side that made it. In Play the move is the last one on the
// board shown; in analysis it is the best line's first move from the position shown.
function explain() {
  const record = shown();
  let before, after, san, mover;
  if (mode === 'analyse' && lines[0]) {
    before = fenAt(record);
    const chess = new Chess(before);
    const move = chess.move({ from: lines[0].pv[0].slice(0, 2), to: lines[0].pv[0].slice(2, 4), promotion: lines[0].pv[0][4] });
    after = chess.fen();
    san = move.san;
    mover = move.color;
  } else if (record.ply > 0) {
    const move = record.moves[record.ply - 1];
    before = move.before;
    after = move.after;
    san = move.san;
    mover = move.color;
  } else {
    note('There is no move to explain yet: make one, or let the analysis find one.', 'info');
    return;
  }
  const box = $('explanation');
  box.hidden = false;
  box.textContent = `Reading the evaluation of ${san}…`;
  const traces = [];
  const take = (trace, refusal) => {
    traces.push(refusal ? null : parseEvalTrace(trace));
    if (traces.length < 2) return;
    showExplanation(san, mover, traces[0], traces[1]);
    if (mode === 'analyse') analyse();
  };
  const request = fen => ({ kind: 'eval', position: `position fen ${fen}`, onDone: take });
  // A game's search goes on to its end; the infinite analysis is paused for the two traces.
  if (mode === 'analyse') searcher.start(request(before));
  else searcher.enqueue(request(before));
  searcher.enqueue(request(after));
}

function showExplanation(san, mover, before, after) {
  const box = $('explanation');
  if (!before || !after || before.evaluation === null || after.evaluation === null) {
    box.textContent = `The engine gave no evaluation for ${san}.`;
    return;
  }
  const sign = side => (side === mover ? 1 : -1);
  const ownBefore = sign(before.sideToMove) * before.evaluation;
  const ownAfter = sign(after.sideToMove) * after.evaluation;
  const all = explainChange(before, after, mover);
  const changes = all.filter(t => t.change !== 0);
  const who = `${sideName(mover).toLowerCase()}'s`;
  const format = (value, digits = 1) => `${value > 0 ? '+' : ''}${value.toFixed(digits)}`;
  // What the terms do not account for: the engine's scale factors (an ending's, opposite
  // bishops') apply to the blended total, and the total is rounded.
  const rest = ownAfter - ownBefore - all.reduce((sum, t) => sum + t.change, 0);
  const rows = changes.map(t => `<tr><td>${t.name}</td><td>${format(t.before)}</td><td>${format(t.after)}</td><td><b>${format(t.change)}</b></td></tr>`).join('');
  const network = before.network !== null && after.network !== null
    ? `<p>The network: ${format(sign(before.sideToMove) * before.network)} before, ${format(sign(after.sideToMove) * after.network)} after.</p>` : '';
  const scaled = Math.abs(rest) >= 1
    ? `<p>The other ${format(rest)}: the engine's scale factors on the total, and its rounding.</p>` : '';
  box.innerHTML = `<p><b>${san}</b>: the hand-written evaluation, in centipawns from ${who} side, goes from `
    + `${format(ownBefore, 0)} to ${format(ownAfter, 0)}. The terms that changed, largest first, the tempo last `
    + `(each the blend of its middle-game and endgame values at the position's phase):</p>`
    + (rows ? `<table><thead><tr><th>term</th><th>before</th><th>after</th><th>change</th></tr></thead><tbody>${rows}</tbody></table>`
      : '<p>No term changed.</p>') + scaled + network;
}

function onEngineNote(text) {
  if (/parameters changed|personalityFile .* cannot be read|Personality/.test(text)) setStatus(`Ostrel: ${text}`);
}

async function loadPersonality(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  engine.writeFile(PersonalityPath, bytes);
  searcher.setOption(`setoption name personalityFile value ${PersonalityPath}`);
  $('personality-menu').title = 'the personality file you picked is in use while it is set; a reload returns to this menu';
  if (mode === 'analyse') analyse();
}

function fail(text) {
  const box = $('failure');
  box.hidden = false;
  box.textContent = text;
  setStatus('The engine is not running.');
  $('engine-build').textContent = 'no engine';
}

// What the header says of the build, in plain words, with the technical name in its title.
const BuildNames = {
  'ostrel-threads': ['Ostrel runs in this browser, at full speed', 'threaded build'],
  ostrel: ['Ostrel runs in this browser, on one thread', 'shared-memory build (one thread)'],
  'ostrel-async': ['Ostrel runs in this browser, a little slower than it could: the site does not allow the faster version', 'message build: this page is not cross-origin isolated, so the slower one-thread build runs'],
};

function showBuild(extra = '') {
  const [text, technical] = BuildNames[engine.build];
  $('engine-build').textContent = text + extra;
  $('engine-build').title = `engine: WebAssembly, ${technical}`;
}

// The options of the uci reply: Threads up to what the build admits, the network switch where
// the engine has Use NNUE, the personality menu from the Personality option's vars (hidden
// where the engine offers none).
function hearOption(line) {
  const option = parseOption(line);
  if (option) options.set(option.name, option);
  if (line !== 'uciok') return;
  const threads = options.get('Threads');
  if (threads?.max) {
    const select = $('threads');
    select.replaceChildren(...Array.from({ length: threads.max }, (_, i) => new Option(String(i + 1))));
    select.disabled = threads.max === 1;
    select.title = threads.max === 1 ? 'this build searches in one thread' : 'search threads (the Threads option)';
    if (threads.max > 1) showBuild(`, 1 to ${threads.max} threads`);
    const wanted = Math.min(threads.max, Number(saved?.settings?.threads || 1));
    select.value = String(wanted);
    if (wanted > 1) searcher.setOption(`setoption name Threads value ${wanted}`);
  }
  const network = options.get('Use NNUE');
  $('network-choice').hidden = network?.type !== 'check';
  if (network?.type === 'check') {
    $('use-network').checked = saved?.settings?.network ?? network.default === 'true';
    if ($('use-network').checked !== (network.default === 'true')) searcher.setOption(`setoption name Use NNUE value ${$('use-network').checked}`);
  }
  const personality = options.get('Personality');
  const menu = $('personality-menu');
  $('personality-choice').hidden = !(personality?.type === 'combo' && personality.vars.length);
  if (!$('personality-choice').hidden) {
    menu.replaceChildren(...personality.vars.map(name => new Option(name)));
    const wanted = personality.vars.includes(saved?.settings?.personality) ? saved.settings.personality : personality.default;
    menu.value = wanted;
    if (wanted !== personality.default) searcher.setOption(`setoption name Personality value ${wanted}`);
  }
}

function setEngineOption(line) {
  searcher.setOption(line);
  save();
  if (mode === 'analyse') analyse();
}

// What the page keeps across a reload: the settings, the Play game (its moves, its clock as it
// stood, how it ended) and the analysis.
function recordState(record) {
  return { pgn: record.game.pgn(), startFen: record.startFen, ply: record.ply, evals: record.evals, timeControl: record.timeControl };
}

function save() {
  try {
    localStorage.setItem(StorageKey, JSON.stringify({
      version: 1,
      mode,
      settings: {
        colour: $('colour').value, timeControl: $('time-control').value, strength: $('strength').value,
        multipv: $('multipv').value, threads: $('threads').value, sound: $('sound').checked,
        showThinking: thinkingShown(), network: $('use-network').checked, personality: $('personality-menu').value || null,
      },
      play: { ...recordState(play), human, over, clock: clock && { w: clock.w, b: clock.b, inc: clock.inc }, orientation: board.state.orientation },
      analysis: { ...recordState(analysis), running: analysisRunning, same: analysedVersion === playVersion },
    }));
  } catch {
    // A browser that keeps nothing (private mode, storage full) still plays.
  }
}

function loadSaved() {
  try {
    const state = JSON.parse(localStorage.getItem(StorageKey) || 'null');
    return state?.version === 1 ? state : null;
  } catch {
    return null;
  }
}

function restoreRecord(state) {
  const record = newRecord(state.startFen || StartFen);
  if (state.pgn) record.game.loadPgn(state.pgn);
  refresh(record);
  record.ply = Math.min(state.ply ?? record.moves.length, record.moves.length);
  record.evals = Array.isArray(state.evals) ? state.evals : [];
  record.timeControl = state.timeControl;
  return record;
}

const saved = loadSaved();

function restoreSettings(settings = {}) {
  const put = (id, value) => {
    if (value === undefined || value === null) return;
    const element = $(id);
    if (element.type === 'checkbox') element.checked = Boolean(value);
    else if ([...element.options].some(o => o.value === String(value))) element.value = String(value);
  };
  put('colour', settings.colour);
  put('time-control', settings.timeControl);
  put('strength', settings.strength);
  put('multipv', settings.multipv);
  put('sound', settings.sound);
  put('show-thinking', settings.showThinking);
}

// The saved games, or a new game where there are none (or they cannot be read).
function restoreGames() {
  if (!saved?.play) return false;
  try {
    play = restoreRecord(saved.play);
    play.timeControl ||= $('time-control').value;
    analysis = saved.analysis ? restoreRecord(saved.analysis) : newRecord();
  } catch {
    return false;
  }
  human = saved.play.human === 'b' ? 'b' : 'w';
  over = saved.play.over || null;
  analysisRunning = saved.analysis?.running !== false;
  analysedVersion = saved.analysis?.same ? playVersion : -1;
  const [kind] = play.timeControl.split(':');
  clock = kind === 'clock' && saved.play.clock ? { ...saved.play.clock, since: performance.now() } : null;
  if (kind === 'clock' && !clock) resetClock(play.timeControl);
  board.set({ orientation: saved.play.orientation === 'black' ? 'black' : colourName(human) });
  for (const line of strengthSettings()) searcher.setOption(line);
  if (play.timeControl !== $('time-control').value || (saved.settings?.colour && saved.settings.colour !== human && saved.settings.colour !== 'random')) {
    if (inProgress()) {
      $('settings-note').hidden = false;
      $('settings-note').textContent = 'The colour and time chosen apply from the next game (New game).';
    }
  }
  const target = saved.mode === 'analyse' ? 'analyse' : 'play';
  if (target === 'analyse') {
    // The analysis saved is the one to come back to, not a fresh copy of the game.
    analysedVersion = playVersion;
    mode = 'play';
    setMode('analyse');
  } else {
    searcher.setOption('setoption name MultiPV value 1');
    startClock();
    showBoard();
    showPlayStatus();
    engineMove();
  }
  return true;
}

function startAfresh() {
  try {
    localStorage.removeItem(StorageKey);
  } catch {
    // nothing was kept
  }
  location.reload();
}

async function startEngine() {
  restoreSettings(saved?.settings);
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
  engine.onLine(line => hearOption(line));
  searcher = new Searcher(engine);
  showBuild();
  engine.send('uci');
  engine.send('isready');
  if (!restoreGames()) newGame();
}

// The keyboard: the arrows, Home and End walk the game shown (anywhere but in a text box),
// Escape closes the promotion choice, f turns the board.
document.addEventListener('keydown', event => {
  if (event.key === 'Escape') {
    if (promotionDone) {
      closePromotion();
      event.preventDefault();
    }
    return;
  }
  if (event.target.closest('input, textarea, select') || event.altKey || event.ctrlKey || event.metaKey) return;
  const record = shown();
  const moves = { ArrowLeft: record.ply - 1, ArrowRight: record.ply + 1, Home: 0, End: record.moves.length, ArrowUp: 0, ArrowDown: record.moves.length };
  if (event.key in moves) {
    goTo(moves[event.key]);
    event.preventDefault();
  } else if (event.key === 'f') {
    board.toggleOrientation();
    showClocks();
  }
});

$('moves').onclick = event => {
  const ply = event.target.closest('button')?.dataset.ply;
  if (ply) goTo(Number(ply));
};
$('graph').onclick = event => {
  const box = $('graph').getBoundingClientRect();
  goTo(Math.round(((event.clientX - box.left) / box.width) * Math.max(shown().moves.length, 1)));
};
$('go-first').onclick = () => goTo(0);
$('go-back').onclick = () => goTo(shown().ply - 1);
$('go-forward').onclick = () => goTo(shown().ply + 1);
$('go-last').onclick = () => goTo(shown().moves.length);
$('new-game').onclick = () => newGame();
$('take-back').onclick = () => takeBack();
$('resign').onclick = () => resign();
$('offer-draw').onclick = () => offerDraw();
$('hint').onclick = () => hint();
$('flip').onclick = $('analyse-flip').onclick = () => { board.toggleOrientation(); showClocks(); save(); };
$('mode-play').onclick = () => setMode('play');
$('mode-analyse').onclick = () => setMode('analyse');
$('multipv').onchange = () => { save(); analyse(); };
$('analyse-stop').onclick = () => toggleAnalysis();
$('load-fen').onclick = () => loadFen();
$('load-pgn').onclick = () => loadPgn();
$('fen').oninput = $('pgn').oninput = () => note('');
$('copy-pgn').onclick = () => navigator.clipboard?.writeText($('pgn').value).catch(() => $('pgn').select());
$('download-pgn').onclick = () => download('ostrel-game.pgn', `${shown().game.pgn()}\n`, 'application/x-chess-pgn');
$('download-fen').onclick = () => download('ostrel-position.fen', `${fenAt(shown())}\n`, 'text/plain');
$('personality').onchange = event => event.target.files[0] && loadPersonality(event.target.files[0]);
$('time-control').onchange = () => onGameSetting();
$('colour').onchange = () => onGameSetting();
$('strength').onchange = () => { for (const line of strengthSettings()) searcher.setOption(line); save(); };
$('threads').onchange = () => setEngineOption(`setoption name Threads value ${$('threads').value}`);
$('use-network').onchange = () => setEngineOption(`setoption name Use NNUE value ${$('use-network').checked}`);
$('personality-menu').onchange = () => setEngineOption(`setoption name Personality value ${$('personality-menu').value}`);
$('show-thinking').onchange = () => { showBoard(); save(); if (!thinkingShown()) showPlayStatus(); };
$('sound').onchange = () => save();
$('explain').onclick = () => explain();
$('afresh').onclick = () => startAfresh();

function download(name, text, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// What the tests read: the games as the page keeps them, the engine, the clock.
window.ostrelPage = {
  get game() { return play.game; },
  get analysis() { return analysis.game; },
  get shownPly() { return shown().ply; },
  get build() { return engine?.build; },
  get engine() { return engine; },
  get clock() { return clock; },
  get sounds() { return soundsPlayed; },
  get searcher() { return searcher && { ready: searcher.ready, current: searcher.current?.kind ?? null, queued: searcher.queue.map(r => r.kind) }; },
  board,
};

startEngine();
