// The two halves of bench/training/make-training-data.sh that need chess.js (match.mjs's dependency); the
// script copies this file beside match.mjs, where chess.js is installed, and runs it there.
//
//   node training-data.mjs openings BOOK COUNT PLIES DEAL
//       COUNT openings for match.mjs on standard output: the openings of BOOK (match.mjs's
//       openings.txt format) in turn, each followed by PLIES random legal moves (the dice are
//       dealt from the number DEAL, so the same arguments give the same openings), as coordinate moves.
//   node training-data.mjs positions PGN SKIP
//       the positions of the games in PGN as tools/tune reads them, one a line: the FEN, then
//       the game's result from white's view; a comment line ("# game N: ...") comes before the
//       positions of each game, so that tune holds games out whole. Left out: the opening's moves and the first SKIP
//       plies, positions in check, positions whose move played was a capture or a promotion (a
//       position in the middle of an exchange says little about the evaluation), positions met
//       before (see merge), and whole games that did not end over the board or by adjudication
//       (a time forfeit, a crash, an illegal move, no result). A summary goes to standard error.
//   node training-data.mjs merge FILE...
//       the data files (as positions writes them, with or without scores) as one on standard
//       output, each position once: a position met before, in any file, is left out (the first
//       four FEN fields decide, so the move counters do not make two alike), and so is a game
//       left with no position; the games are numbered again. A position in two games would
//       otherwise be fitted in one and held out in the other, and weigh twice. Needs no chess.js.
import { createReadStream, existsSync, readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// mulberry32: a small generator started from one number, enough to pick moves.
function dice(start) {
  let a = start >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The book's lines as { fen, moves } with the moves in coordinate form.
function readBook(file, Chess) {
  const book = [];
  for (const raw of readFileSync(file, 'utf8').split(/\r?\n/)) {
    const line = raw.split(';')[0].trim();
    if (!line || line.startsWith('#')) continue;
    let words = line.split(/\s+/);
    let fen = null;
    if (words[0].split('/').length === 8) {
      const at = words.indexOf('moves');
      const fields = at >= 0 ? words.slice(0, at) : words.slice(0, 6);
      fen = fields.concat(['0', '1'].slice(fields.length - 4)).slice(0, 6).join(' ');
      words = at >= 0 ? words.slice(at + 1) : [];
    }
    const chess = new Chess(fen || START_FEN);
    const moves = [];
    for (let word of words) {
      word = word.replace(/^\d+\.+/, '');
      if (!word) continue;
      const m = /^([a-h][1-8])([a-h][1-8])([qrbn])?$/.exec(word);
      moves.push(chess.move(m ? { from: m[1], to: m[2], promotion: m[3] } : word).lan);
    }
    book.push({ fen, moves });
  }
  if (!book.length) throw new Error(`no openings in ${file}`);
  return book;
}

async function openings(bookFile, count, plies, deal) {
  const { Chess } = await import('chess.js');
  const book = readBook(bookFile, Chess);
  const roll = dice(deal);
  const out = [];
  for (let i = 0; out.length < count; i++) {
    const { fen, moves } = book[i % book.length];
    const chess = new Chess(fen || START_FEN);
    for (const m of moves) chess.move(m);
    const line = [...moves];
    for (let p = 0; p < plies; p++) {
      // A random move that leaves the game going; none such ends the line early.
      const legal = chess.moves();
      let played = null;
      for (let tries = 0; tries < 8 && !played && legal.length; tries++) {
        const san = legal[Math.floor(roll() * legal.length)];
        const move = chess.move(san);
        if (chess.isGameOver()) chess.undo();
        else played = move;
      }
      if (!played) break;
      line.push(played.lan);
    }
    out.push((fen ? `${fen} moves ` : '') + line.join(' ') + ` ; opening ${out.length + 1}`);
  }
  process.stdout.write(out.join('\n') + '\n');
}

// The part of a data line's FEN that makes the position: placement, side, castling, en passant.
const positionKey = (line) => line.split(/\s+/, 4).join(' ');

async function positions(pgnFile, skip) {
  const { Chess } = await import('chess.js');
  const text = readFileSync(pgnFile, 'utf8');
  const games = text.split(/\n(?=\[Event )/).filter((g) => g.trim());
  const kept = { games: 0, positions: 0 };
  const dropped = { games: 0, book: 0, check: 0, capture: 0, repeated: 0 };
  const seen = new Set();
  const lines = [];
  for (const pgn of games) {
    const chess = new Chess();
    chess.loadPgn(pgn);
    const headers = chess.getHeaders();
    const result = headers.Result;
    if (!['1-0', '0-1', '1/2-1/2'].includes(result) || !['normal', 'adjudication'].includes(headers.Termination)) {
      dropped.games++;
      continue;
    }
    // The last move of the opening carries the comment "book".
    const bookFens = new Set(chess.getComments().filter((c) => /\bbook\b/.test(c.comment)).map((c) => c.fen));
    const history = chess.history({ verbose: true });
    let bookPlies = 0;
    history.forEach((m, i) => { if (bookFens.has(m.after)) bookPlies = i + 1; });
    kept.games++;
    // tune holds out or fits the positions between two comment lines together: a game at a time.
    lines.push(`# game ${kept.games}: ${headers.White} - ${headers.Black} ${result}, ${headers.Opening}`);
    history.forEach((m, i) => {
      if (i < Math.max(skip, bookPlies)) { dropped.book++; return; }
      const before = new Chess(m.before);
      if (before.inCheck()) { dropped.check++; return; }
      if (m.captured || m.promotion) { dropped.capture++; return; }
      const key = positionKey(m.before);
      if (seen.has(key)) { dropped.repeated++; return; }
      seen.add(key);
      lines.push(`${m.before} ${result}`);
    });
  }
  kept.positions = lines.length - kept.games;
  process.stdout.write(lines.length ? lines.join('\n') + '\n' : '');
  process.stderr.write(
    `${kept.positions} positions from ${kept.games} games (${dropped.games} games without a result over the board left out); ` +
      `left out: ${dropped.book} in the opening, ${dropped.check} in check, ${dropped.capture} capturing or promoting, ` +
      `${dropped.repeated} met before\n`);
}

async function merge(files) {
  for (const file of files) {
    if (!existsSync(file)) {
      process.stderr.write(`training-data.mjs: ${file} does not exist\n`);
      process.exit(2);
    }
  }
  const seen = new Set();
  const out = process.stdout;
  let games = 0, kept = 0, repeated = 0;
  const write = (text) => (out.write(text) ? null : new Promise((done) => out.once('drain', done)));
  for (const file of files) {
    // A game's comment waits for its first new position, and gets its number anew; positions
    // before any comment are a game of their own, not the last one of the file before.
    let pending = true, about = '';
    for await (const line of createInterface({ input: createReadStream(file), crlfDelay: Infinity })) {
      const text = line.trim();
      if (!text) continue;
      if (text.startsWith('#')) {
        const game = /^#\s*game \d+:?\s*(.*)$/.exec(text);
        about = game ? game[1] : text.slice(1).trim();
        pending = true;
        continue;
      }
      const key = positionKey(text);
      if (seen.has(key)) { repeated++; continue; }
      seen.add(key);
      if (pending) {
        games++;
        await write(`# game ${games}${about ? `: ${about}` : ''}\n`);
        pending = false;
      }
      kept++;
      await write(text + '\n');
    }
  }
  process.stderr.write(`${kept} positions in ${games} games from ${files.length} files; ${repeated} met before left out\n`);
}

const [command, ...args] = process.argv.slice(2);
if (command === 'openings' && args.length === 4) await openings(args[0], +args[1], +args[2], +args[3]);
else if (command === 'positions' && args.length === 2) await positions(args[0], +args[1]);
else if (command === 'merge' && args.length >= 1) await merge(args);
else {
  process.stderr.write('usage: node training-data.mjs openings BOOK COUNT PLIES DEAL | positions PGN SKIP | merge FILE...\n');
  process.exit(2);
}
