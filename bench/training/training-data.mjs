// The halves of bench/training/make-training-data.sh that read and write the data:
//
//   node training-data.mjs positions PGN SKIP
//       the positions of the games in PGN as tools/tune reads them, one a line: the FEN, then
//       the game's result from white's view; a comment line ("# game N: ...") comes before the
//       positions of each game, so that tune holds games out whole. Left out: the opening's
//       moves and the first SKIP plies, positions in check, positions whose move played was a capture or a promotion (a
//       position in the middle of an exchange says little about the evaluation), positions met
//       before (see merge), and whole games that did not end over the board or by adjudication
//       (a time forfeit, a crash, an illegal move, no result). A summary goes to standard error.
//   node training-data.mjs merge FILE...
//       the data files (as positions writes them, with or without scores) as one on standard
//       output, each position once: a position met before, in any file, is left out (the first
//       four FEN fields decide, so the move counters do not make two alike), and so is a game
//       left with no position; the games are numbered again. A position in two games would
//       otherwise be fitted in one and held out in the other, and weigh twice.
// positions reads the games with the referee's rules (bench/games/rules.mjs, whose npm packages
// make-training-data.sh installs); merge needs node alone. The openings with random plies that the games
// start from are bench/games/openings.mjs's.
import { createReadStream, existsSync, readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

// The part of a data line's FEN that makes the position: placement, side, castling, en passant.
const positionKey = (line) => line.split(/\s+/, 4).join(' ');

async function positions(pgnFile, skip) {
  const { pgnStart, readPgn } = await import('../games/rules.mjs');
  const games = readPgn(readFileSync(pgnFile, 'utf8'));
  const kept = { games: 0, positions: 0 };
  const dropped = { games: 0, book: 0, check: 0, capture: 0, repeated: 0 };
  const seen = new Set();
  const lines = [];
  for (const { headers, moves } of games) {
    const result = headers.get('Result');
    if (!['1-0', '0-1', '1/2-1/2'].includes(result) || !['normal', 'adjudication'].includes(headers.get('Termination'))) {
      dropped.games++;
      continue;
    }
    // The last move of the opening carries the comment "book".
    let bookPlies = 0;
    moves.forEach((m, i) => { if (m.comments.some((c) => /\bbook\b/.test(c))) bookPlies = i + 1; });
    const game = pgnStart(headers);
    const history = moves.map((m) => {
      const legal = game.findSan(m.san);
      if (!legal) throw new Error(`${pgnFile}: illegal move ${m.san} in ${game.fen()}`);
      return game.play(legal);
    });
    kept.games++;
    // tune holds out or fits the positions between two comment lines together: a game at a time.
    lines.push(`# game ${kept.games}: ${headers.get('White')} - ${headers.get('Black')} ${result}, ${headers.get('Opening')}`);
    history.forEach((m, i) => {
      if (i < Math.max(skip, bookPlies)) { dropped.book++; return; }
      if (m.check) { dropped.check++; return; }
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
if (command === 'positions' && args.length === 2) await positions(args[0], +args[1]);
else if (command === 'merge' && args.length >= 1) await merge(args);
else {
  process.stderr.write('usage: node training-data.mjs positions PGN SKIP | merge FILE...\n');
  process.exit(2);
}
