// node bench/games/fifty_draws.mjs GAMES.pgn [NAME]: of the games match.mjs wrote, those drawn by the
// fifty-move rule with NAME playing (by default any name starting "ostrel"), and among them the
// ones in which NAME's last reported score was +1.00 or better (a mate for it counts too): games
// the engine thought won while the clock ran out. Each of those is listed, then the two counts.
import { readFileSync } from 'node:fs';
const [file, name] = process.argv.slice(2);
const mine = (n) => (name ? n === name : /^ostrel/i.test(n));
const games = readFileSync(file, 'utf8').split(/\n(?=\[Event )/);
let fifty = 0, thrown = 0;
for (const game of games) {
  if (!/fifty-move rule/.test(game)) continue;
  const tag = (t) => (game.match(new RegExp(`\\[${t} "([^"]*)"\\]`)) || [])[1];
  const side = mine(tag('White')) ? 0 : mine(tag('Black')) ? 1 : -1;
  if (side < 0) continue;
  fifty++;
  const fen = tag('FEN');
  let turn = fen && fen.split(' ')[1] === 'b' ? 1 : 0;
  const body = game.slice(game.lastIndexOf(']') + 1).replace(/\n/g, ' ');
  let last = null;
  // Moves and their comments in order: a comment belongs to the move before it.
  for (const tok of body.match(/\{[^}]*\}|[^\s{}]+/g) || []) {
    if (tok.startsWith('{')) {
      const m = tok.match(/^\{([+-](?:M?\d+(?:\.\d+)?))\//);
      if (m && (turn ^ 1) === side) last = m[1];
      continue;
    }
    if (/^\d+\.+$/.test(tok) || /^(1-0|0-1|1\/2-1\/2|\*)$/.test(tok)) continue;
    turn ^= 1;
  }
  const good = last && (last.startsWith('+M') || parseFloat(last) >= 1.0);
  if (good) {
    thrown++;
    console.log(`${tag('White')} - ${tag('Black')} (${tag('Opening')}): ${tag('Result')}, last score ${last}`);
  }
}
console.log(`fifty-move draws: ${fifty}; with the engine's last score +1.00 or better: ${thrown}`);
