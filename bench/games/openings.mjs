// Openings for match.mjs with random plies, so that games from a small book do not repeat each
// other:
//
//   node bench/games/openings.mjs BOOK COUNT PLIES DEAL
//       COUNT openings on standard output: the openings of BOOK (match.mjs's openings format) in
//       turn, each followed by PLIES random legal moves (dealt from the number DEAL: the same
//       arguments give the same openings, those of the opening maker before this one among them),
//       as coordinate moves. A random move that would end the game is passed over; where none is
//       left the line ends early.
//   node bench/games/openings.mjs chess960 COUNT PLIES DEAL
//       the same from Chess960's start positions, in the order DEAL gives them, written as
//       "NUMBER moves ..." for match.mjs --chess960 --openings.
import { dealChess960, loadOpenings } from './match.mjs';
import { Game, START_FEN, dice } from './rules.mjs';

const [book, count, plies, deal] = process.argv.slice(2);
if (process.argv.length !== 6 || !/^\d+$/.test(count) || !/^\d+$/.test(plies) || !/^\d+$/.test(deal)) {
  process.stderr.write('usage: node openings.mjs BOOK|chess960 COUNT PLIES DEAL\n');
  process.exit(2);
}
const chess960 = book === 'chess960';
const start = chess960 ? dealChess960(+deal) : loadOpenings(book, false);
const roll = dice(+deal);
const out = [];
for (let i = 0; out.length < +count; i++) {
  const { fen, moves, text } = start[i % start.length];
  const game = new Game(fen || START_FEN, { chess960 });
  for (const m of moves) game.play(game.find(m));
  const line = [...moves];
  for (let p = 0; p < +plies; p++) {
    const legal = game.legalMoves();
    let played = null;
    for (let tries = 0; tries < 8 && !played && legal.length; tries++) {
      const pick = legal[Math.floor(roll() * legal.length)];
      const trial = game.clone();
      trial.play(pick);
      if (!trial.isGameOver()) played = game.play(pick);
    }
    if (!played) break;
    line.push(played.uci);
  }
  const head = chess960 ? `${text} moves ` : fen ? `${fen} moves ` : '';
  out.push(head + line.join(' ') + ` ; opening ${out.length + 1}`);
}
process.stdout.write(out.join('\n') + '\n');
