// The rules of a refereed game, on chessops: legal moves in UCI's two castling notations, SAN,
// FEN, the ends of a game, Chess960's start positions. chessops knows the position (checkmate,
// stalemate, insufficient material, castling with any rook); what needs the game's history, the
// threefold repetition and the fifty-move count, is kept here. Where the two could differ, this
// file does what chess.js 1.4.0 (the referee's rules before) did, so that a standard game ends
// here exactly where it ended there: the repetition key holds an en-passant file whenever an
// enemy pawn stands beside the pawn that made the double step, the ends are tested in chess.js's
// order, and the legal moves come in chess.js's order (the openings made with random plies pick
// by index, and keep the deals made before).
import { Chess } from 'chessops/chess';
import { makeFen, parseFen } from 'chessops/fen';
import { parsePgn } from 'chessops/pgn';
import { makeSan, parseSan } from 'chessops/san';
import { SquareSet } from 'chessops/squareSet';
import { kingCastlesTo, makeSquare, squareFile, squareRank } from 'chessops/util';

export const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

const PROMOTION_ORDER = ['knight', 'bishop', 'rook', 'queen'];
const PROMOTION_LETTER = { knight: 'n', bishop: 'b', rook: 'r', queen: 'q' };
// chess.js walks the board from a8 to h1 and each piece's directions in this order (file step,
// rank step); a pawn steps, steps twice, then takes towards the a-file first as white and towards
// the h-file first as black.
const DIRECTIONS = {
  knight: [[-2, 1], [-1, 2], [1, 2], [2, 1], [2, -1], [1, -2], [-1, -2], [-2, -1]],
  bishop: [[-1, 1], [1, 1], [1, -1], [-1, -1]],
  rook: [[0, 1], [1, 0], [0, -1], [-1, 0]],
  queen: [[-1, 1], [0, 1], [1, 1], [1, 0], [1, -1], [0, -1], [-1, -1], [-1, 0]],
};
DIRECTIONS.king = DIRECTIONS.queen;

// Where a move stands in chess.js's list: by square, then direction, then distance, then
// promotion piece; castling comes after every other move, the king's side first.
function chessJsRank(role, color, from, to, promotion, castleSide) {
  if (castleSide) return 1e6 + (castleSide === 'h' ? 0 : 1);
  const df = squareFile(to) - squareFile(from), dr = squareRank(to) - squareRank(from);
  const square = (7 - squareRank(from)) * 8 + squareFile(from);
  let direction, distance;
  if (role === 'pawn') {
    const captureOrder = color === 'white' ? [-1, 1] : [1, -1];
    direction = df === 0 ? Math.abs(dr) - 1 : 2 + captureOrder.indexOf(df);
    distance = 0;
  } else {
    distance = Math.max(Math.abs(df), Math.abs(dr));
    const step = role === 'knight' ? [df, dr] : [Math.sign(df), Math.sign(dr)];
    direction = DIRECTIONS[role].findIndex(([f, r]) => f === step[0] && r === step[1]);
  }
  const promo = promotion ? PROMOTION_ORDER.indexOf(promotion) : 0;
  return ((square * 8 + direction) * 8 + distance) * 4 + promo;
}

// Chess960 start position NUMBER (0 to 959, 518 the standard one), numbered as is usual: the
// light-squared bishop, the dark-squared one, the queen, the knights, then rook, king, rook.
export function chess960Fen(number) {
  if (!Number.isInteger(number) || number < 0 || number > 959) throw new Error(`no Chess960 position ${number}`);
  const rank = new Array(8).fill(null);
  let n = number;
  rank[2 * (n % 4) + 1] = 'b';
  n = Math.floor(n / 4);
  rank[2 * (n % 4)] = 'b';
  n = Math.floor(n / 4);
  const free = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
  rank[free()[n % 6]] = 'q';
  n = Math.floor(n / 6);
  const knights = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]][n];
  const empty = free();
  for (const k of knights) rank[empty[k]] = 'n';
  const [a, k, h] = free();
  rank[a] = 'r';
  rank[k] = 'k';
  rank[h] = 'r';
  const black = rank.join('');
  return `${black}/pppppppp/8/8/8/8/PPPPPPPP/${black.toUpperCase()} w KQkq - 0 1`;
}

// A FEN with its castling rights written as the castling rooks' files (Shredder-FEN, "HAha"):
// every engine that plays Chess960 reads that form, where some misread X-FEN's KQkq for rooks
// off the corners (Glaurung 2.2 crashes on it).
export function shredderFen(fen) {
  const setup = parseFen(fen).unwrap();
  let castling = '';
  for (const color of ['white', 'black']) {
    for (const rook of setup.castlingRights.intersect(SquareSet.backrank(color)).reversed()) {
      const file = 'abcdefgh'[squareFile(rook)];
      castling += color === 'white' ? file.toUpperCase() : file;
    }
  }
  const fields = fen.split(' ');
  fields[2] = castling || '-';
  return fields.join(' ');
}

export class Game {
  // FEN: four or six fields. chess960: castling is king takes own rook in UCI (e1h1), and the FEN
  // is read and written with Chess960's castling letters.
  constructor(fen = START_FEN, { chess960 = false } = {}) {
    const fields = fen.trim().split(/\s+/);
    if (fields.length >= 4 && fields.length < 6) fen = fields.concat(['0', '1'].slice(fields.length - 4)).join(' ');
    const setup = parseFen(fen);
    if (setup.isErr) throw new Error(`bad FEN "${fen}": ${setup.error.message}`);
    const pos = Chess.fromSetup(setup.value);
    if (pos.isErr) throw new Error(`impossible position "${fen}": ${pos.error.message}`);
    this.pos = pos.value;
    this.chess960 = chess960;
    this.counts = new Map();
    this.cache = null;
    // As chess.js read a FEN, its en-passant square counts in the key as written there; the
    // referee gave it a FEN it had written itself, with the square only when a capture is legal.
    this.key = this.repetitionKey(this.pos.toSetup().epSquare);
    this.counts.set(this.key, 1);
  }

  static chess960(number) { return new Game(chess960Fen(number), { chess960: true }); }

  clone() {
    const copy = Object.create(Game.prototype);
    Object.assign(copy, this, { pos: this.pos.clone(), counts: new Map(this.counts) });
    return copy;
  }

  fen() { return makeFen(this.pos.toSetup()); }
  turn() { return this.pos.turn === 'white' ? 'w' : 'b'; }
  moveNumber() { return this.pos.fullmoves; }
  inCheck() { return this.pos.isCheck(); }

  repetitionKey(epSquare) {
    const fen = makeFen(this.pos.toSetup()).split(' ');
    return `${fen[0]} ${fen[1]} ${fen[2]} ${epSquare === undefined ? '-' : squareFile(epSquare)}`;
  }

  // The legal moves as { uci, move } in chess.js's order; move is chessops' (castling as king to
  // rook, whatever the notation).
  legalMoves() {
    if (this.cache) return this.cache;
    const pos = this.pos, us = pos.turn;
    const list = [];
    for (const [from, dests] of pos.allDests()) {
      const role = pos.board.getRole(from);
      for (const to of dests) {
        const castleSide = role === 'king' && pos.board[us].has(to) ? (to > from ? 'h' : 'a') : null;
        if (role === 'pawn' && (squareRank(to) === 0 || squareRank(to) === 7)) {
          for (const promotion of PROMOTION_ORDER) {
            list.push({ rank: chessJsRank(role, us, from, to, promotion), move: { from, to, promotion },
              uci: makeSquare(from) + makeSquare(to) + PROMOTION_LETTER[promotion] });
          }
          continue;
        }
        const target = castleSide && !this.chess960 ? kingCastlesTo(us, castleSide) : to;
        list.push({ rank: chessJsRank(role, us, from, to, null, castleSide), move: { from, to },
          uci: makeSquare(from) + makeSquare(target) });
      }
    }
    list.sort((a, b) => a.rank - b.rank);
    this.cache = list;
    return list;
  }

  find(uci) { return this.legalMoves().find((m) => m.uci === uci) || null; }
  findSan(san) {
    const move = parseSan(this.pos, san);
    if (!move) return null;
    const same = (m) => m.move.from === move.from && m.move.to === move.to && m.move.promotion === move.promotion;
    return this.legalMoves().find(same) || null;
  }
  san(legal) { return makeSan(this.pos, legal.move); }

  // Plays one of legalMoves(); returns what the training data and the PGN need of it.
  play(legal) {
    const pos = this.pos, { from, to, promotion } = legal.move;
    const before = this.fen();
    const role = pos.board.getRole(from);
    const them = pos.board[pos.turn === 'white' ? 'black' : 'white'];
    const captured = them.has(to) || (role === 'pawn' && squareFile(from) !== squareFile(to));
    const check = pos.isCheck();
    const san = makeSan(pos, legal.move);
    pos.play(legal.move);
    let ep;
    if (role === 'pawn' && Math.abs(to - from) === 16) {
      const them = pos.board.pieces(pos.turn, 'pawn');
      if ((squareFile(to) > 0 && them.has(to - 1)) || (squareFile(to) < 7 && them.has(to + 1))) ep = (from + to) >> 1;
    }
    this.key = this.repetitionKey(ep);
    this.counts.set(this.key, (this.counts.get(this.key) || 0) + 1);
    this.cache = null;
    return { uci: legal.uci, san, before, after: this.fen(), captured, promotion: promotion || null, check };
  }

  isCheckmate() { return this.pos.isCheckmate(); }
  isStalemate() { return this.pos.isStalemate(); }
  isInsufficientMaterial() { return this.pos.isInsufficientMaterial(); }
  isThreefoldRepetition() { return this.counts.get(this.key) >= 3; }
  isDrawByFiftyMoves() { return this.pos.halfmoves >= 100; }
  isGameOver() { return this.ending() !== null; }

  // How the game ends here, in the order the referee tests: 'checkmate', 'stalemate',
  // 'insufficient material', 'threefold repetition', 'fifty-move rule', or null.
  ending() {
    if (this.isCheckmate()) return 'checkmate';
    if (this.isStalemate()) return 'stalemate';
    if (this.isInsufficientMaterial()) return 'insufficient material';
    if (this.isThreefoldRepetition()) return 'threefold repetition';
    if (this.isDrawByFiftyMoves()) return 'fifty-move rule';
    return null;
  }
}

// The games of a PGN text as { headers (a Map), moves: [{ san, comments }] }.
export function readPgn(text) {
  return parsePgn(text).map((game) => ({
    headers: game.headers,
    moves: [...game.moves.mainline()].map((node) => ({ san: node.san, comments: node.comments || [] })),
  }));
}

// The starting Game of a PGN's headers: its FEN tag, Chess960 when its Variant tag says so.
export function pgnStart(headers) {
  const chess960 = /960|fischer/i.test(headers.get('Variant') || '');
  return new Game(headers.get('FEN') || START_FEN, { chess960 });
}

// mulberry32: a small generator started from one number, enough to deal openings.
export function dice(start) {
  let a = start >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
