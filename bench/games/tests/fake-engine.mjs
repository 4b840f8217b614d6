// A UCI engine that the referee's tests play against, in one of a few manners (the first word of
// its command line):
//   legal     the first legal move, a score of 0
//   illegal   legal moves, then on its third move of each game one that is not
//   slow      legal moves, answered only after its whole clock has run out
//   crash     ends as soon as it is asked to move
//   castle    castles whenever it may, else plays as legal; offers UCI_Chess960 and, when that is
//             set, writes castling as king takes own rook
//   castle-e1g1  castles the same, always as the king's own step (what a Chess960 game refuses)
import { createInterface } from 'node:readline';
import { Game, START_FEN } from '../rules.mjs';

const mode = process.argv[2] || 'legal';
let chess960 = false, game = new Game(), moves = 0;

const send = (line) => process.stdout.write(line + '\n');

function setPosition(words) {
  const at = words.indexOf('moves');
  const fen = words[1] === 'fen' ? words.slice(2, at < 0 ? undefined : at).join(' ') : START_FEN;
  game = new Game(fen, { chess960 });
  for (const uci of at < 0 ? [] : words.slice(at + 1)) game.play(game.find(uci));
}

function choose() {
  const legal = game.legalMoves();
  moves++;
  if (mode === 'illegal' && moves === 3) return 'a1a1';
  if (mode.startsWith('castle')) {
    const castle = legal.find((m) => game.pos.board[game.pos.turn].has(m.move.to));
    if (castle) {
      const { from, to } = castle.move, rank = from < 8 ? '1' : '8';
      const kingTo = to > from ? 'g' : 'c';
      const standardForm = castle.uci.slice(0, 2) + kingTo + rank;
      return mode === 'castle' && chess960 ? castle.uci : standardForm;
    }
  }
  return legal[0].uci;
}

createInterface({ input: process.stdin }).on('line', (line) => {
  const words = line.trim().split(/\s+/);
  switch (words[0]) {
    case 'uci':
      send(`id name Fake ${mode}`);
      if (mode.startsWith('castle')) send('option name UCI_Chess960 type check default false');
      send('uciok');
      break;
    case 'setoption':
      if (/name UCI_Chess960 value true/i.test(line)) chess960 = true;
      break;
    case 'ucinewgame': moves = 0; break;
    case 'isready': send('readyok'); break;
    case 'position': setPosition(words); break;
    case 'go': {
      if (mode === 'crash') process.exit(3);
      const move = choose();
      const reply = () => {
        send(`info depth 1 score cp 0 nodes 1 time 1 pv ${move}`);
        send(`bestmove ${move}`);
      };
      if (mode === 'slow') {
        const clock = +(words[words.indexOf(game.turn() === 'w' ? 'wtime' : 'btime') + 1] || 0);
        setTimeout(reply, clock + 300);
      } else reply();
      break;
    }
    case 'quit': process.exit(0);
  }
});
