// Chess960 on the page: the start positions by their standard numbers, which FENs need the
// Chess960 rules, and a game over chessops (chess.js knows no Chess960) that answers the part of
// chess.js's interface the page uses, so that the page keeps one path for both games.
//
// chessops is handed in rather than imported: the page loads it from its site's lib/ folder
// the first time a Chess960 game needs it, the node tests from node_modules.

// The knights' places among the five squares the bishops and the queen left, by the number's
// last digit (0 to 9), in the standard numbering's order.
const KnightPlaces = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]];

// The start position of a number 0 to 959 in the standard numbering (518 is the usual one), as
// an X-FEN: its rooks are the outermost, so KQkq names them in every reader.
export function startFen(number) {
  if (!Number.isInteger(number) || number < 0 || number > 959) throw new RangeError(`no start position ${number}: they are 0 to 959`);
  const rank = Array(8).fill('');
  const empty = () => rank.flatMap((piece, file) => (piece ? [] : [file]));
  rank[2 * (number % 4) + 1] = 'b';
  rank[2 * (Math.floor(number / 4) % 4)] = 'b';
  let rest = Math.floor(number / 16);
  rank[empty()[rest % 6]] = 'q';
  rest = Math.floor(rest / 6);
  const free = empty();
  for (const place of KnightPlaces[rest]) rank[free[place]] = 'n';
  const [left, king, right] = empty();
  Object.assign(rank, { [left]: 'r', [king]: 'k', [right]: 'r' });
  const black = rank.join('');
  return `${black}/pppppppp/8/8/8/8/PPPPPPPP/${black.toUpperCase()} w KQkq - 0 1`;
}

// The number of a start position (the board, the side to move and full castling rights of a FEN
// as the Chess960 game writes it), or null for any other position.
export function startNumberOf(fen) {
  const [board, side, castling] = fen.trim().split(/\s+/);
  if (side !== 'w' || castling !== 'KQkq' || !/^[rnbqk]{8}\/p{8}\/8\/8\/8\/8\/P{8}\/[RNBQK]{8}$/.test(board)) return null;
  for (let number = 0; number < 960; number++) {
    if (startFen(number).startsWith(`${board} `)) return number;
  }
  return null;
}

// 'chess960' for a FEN only the Chess960 rules read right: a castling field naming a rook by its
// file (Shredder-FEN, or X-FEN's inner rook), or a K, Q, k or q whose king and rook standard
// chess could not castle with (X-FEN for rooks off the corners or a king off the e-file).
// Otherwise 'standard', where chess.js reads the FEN as it did before, errors included.
export function variantOfFen(fen) {
  const [placement = '', , castling = '-'] = fen.trim().split(/\s+/);
  if (/[a-hA-H]/.test(castling)) return 'chess960';
  const ranks = placement.split('/');
  if (ranks.length !== 8 || castling === '-') return 'standard';
  const expand = rank => rank.replace(/[1-8]/g, digits => '.'.repeat(Number(digits)));
  const firstRank = { w: expand(ranks[7]), b: expand(ranks[0]) };
  for (const letter of castling) {
    const colour = letter === letter.toUpperCase() ? 'w' : 'b';
    const row = firstRank[colour];
    const [kingMark, rookMark] = colour === 'w' ? ['K', 'R'] : ['k', 'r'];
    const king = row.indexOf(kingMark);
    if (king < 0 || !/^[kq]$/i.test(letter)) continue;
    const short = letter.toLowerCase() === 'k';
    const standard = king === 4 && row[short ? 7 : 0] === rookMark;
    const rooks = [...row].filter((piece, file) => piece === rookMark && (short ? file > king : file < king));
    if (!standard && rooks.length > 0) return 'chess960';
  }
  return 'standard';
}

// The PGN Variant tag's names for the game (as lichess, PolyGlot and XBoard write it).
export function isChess960Pgn(text) {
  return /^\s*\[Variant\s+"(chess\s*960|fischerandom|fischer\s*random(\s*chess)?)"\s*\]/im.test(text);
}

// What chessops's setup errors mean, in the words the page shows.
const Refusals = {
  ERR_FEN: 'it has too many or too few fields',
  ERR_BOARD: 'its board is not eight ranks of eight squares',
  ERR_TURN: 'the side to move is neither w nor b',
  ERR_CASTLING: 'its castling field names more than two rooks of a side, or a letter that is no castling',
  ERR_EP_SQUARE: 'its en passant square is no square',
  ERR_HALFMOVES: 'its halfmove clock is no number',
  ERR_FULLMOVES: 'its move number is no number',
  ERR_EMPTY: 'the board is empty',
  ERR_KINGS: 'each side needs exactly one king',
  ERR_OPPOSITE_CHECK: 'the side not to move is in check',
  ERR_PAWNS_ON_BACKRANK: 'a pawn stands on the first or the last rank',
};

const Roster = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
const Unknown = { Event: '?', Site: '?', Date: '????.??.??', Round: '?', White: '?', Black: '?', Result: '*' };
const Results = new Set(['1-0', '0-1', '1/2-1/2', '*']);

// The Chess960 game class over the chessops modules { chess, fen, san, util }.
export function chess960Game({ chess, fen: fenModule, san: sanModule, util }) {
  const { Chess } = chess;
  const { parseFen, makeFen } = fenModule;
  const { makeSanAndPlay, parseSan } = sanModule;
  const { parseSquare, makeSquare, makeUci, kingCastlesTo, squareFile, charToRole, roleToChar } = util;
  const colourOf = side => (side === 'white' ? 'w' : 'b');

  function positionOf(text) {
    const setup = parseFen(String(text).trim());
    if (setup.isErr) throw new Error(`Invalid FEN: ${Refusals[setup.error.message] || setup.error.message}`);
    const position = Chess.fromSetup(setup.value);
    if (position.isErr) throw new Error(`Invalid position: ${Refusals[position.error.message] || position.error.message}`);
    return position.value;
  }

  const fenOf = position => makeFen(position.toSetup());
  // Repetitions compare the board, the side to move, the castling rooks and a legal en passant
  // square: the FEN without its two counters.
  const keyOf = position => fenOf(position).split(' ').slice(0, 4).join(' ');

  return class Game960 {
    constructor(text = startFen(518)) {
      this.headers = { ...Unknown };
      this.reset(text);
    }

    reset(text) {
      const position = positionOf(text);
      this.positions = [position];
      this.played = [];
      this.comments = new Map();  // by ply: the comment after that many moves
    }

    get position() { return this.positions[this.positions.length - 1]; }
    fen() { return fenOf(this.position); }
    turn() { return colourOf(this.position.turn); }
    moveNumber() { return this.position.fullmoves; }
    inCheck() { return this.position.isCheck(); }
    isCheckmate() { return this.position.isCheckmate(); }
    isStalemate() { return this.position.isStalemate(); }
    isInsufficientMaterial() { return this.position.isInsufficientMaterial(); }
    isThreefoldRepetition() {
      const key = keyOf(this.position);
      return this.positions.filter(position => keyOf(position) === key).length >= 3;
    }
    isDraw() {
      return this.position.halfmoves >= 100 || this.isStalemate() || this.isInsufficientMaterial() || this.isThreefoldRepetition();
    }
    isGameOver() { return this.isCheckmate() || this.isDraw(); }

    get(square) {
      const piece = this.position.board.get(parseSquare(square));
      return piece && { type: roleToChar(piece.role), color: colourOf(piece.color) };
    }

    // The squares each piece may go to, as chessground takes them: a castling king onto its own
    // rook, and onto the square castling brings it to where that is two or more files away, so
    // that it can be no plain step of the king (e1 to g1 as in standard chess, d1 to g1).
    dests() {
      const position = this.position;
      const dests = new Map();
      for (const [from, squares] of position.allDests()) {
        if (squares.isEmpty()) continue;
        const names = Array.from(squares, makeSquare);
        for (const side of ['a', 'h']) {
          const kingTo = this.castlingEnd(from, side);
          const square = kingTo === undefined ? '' : makeSquare(kingTo);
          if (square && squares.has(position.castles.rook[position.turn][side]) && !names.includes(square)) names.push(square);
        }
        dests.set(makeSquare(from), names);
      }
      return dests;
    }

    // Where castling to a side brings the king on square `from`, when that counts as castling
    // (two files or more away); undefined otherwise.
    castlingEnd(from, side) {
      const position = this.position;
      if (from !== position.board.kingOf(position.turn) || position.castles.rook[position.turn][side] === undefined) return undefined;
      const kingTo = kingCastlesTo(position.turn, side);
      return Math.abs(squareFile(kingTo) - squareFile(from)) >= 2 ? kingTo : undefined;
    }

    // The chessops move for a move by its squares: castling as king takes own rook (the engine's
    // and chessops's form) or the king onto its castling square; undefined when it is illegal.
    // chessops alone would take any two-file step of a castling king for castling.
    moveOf({ from, to, promotion }) {
      const position = this.position;
      const [origin, target] = [parseSquare(from), parseSquare(to)];
      if (origin === undefined || target === undefined) return undefined;
      const dests = position.dests(origin);
      for (const side of ['a', 'h']) {
        const rook = position.castles.rook[position.turn][side];
        if (rook !== undefined && dests.has(rook) && origin === position.board.kingOf(position.turn)
          && (target === rook || target === this.castlingEnd(origin, side))) return { from: origin, to: rook };
      }
      if (!dests.has(target) || position.board[position.turn].has(target)) return undefined;
      const pawn = position.board.getRole(origin) === 'pawn';
      const promotes = pawn && (target >> 3 === 0 || target >> 3 === 7);
      const role = promotes ? charToRole(promotion || '') : undefined;
      if (promotes && (!role || role === 'pawn' || role === 'king')) return undefined;
      return { from: origin, to: target, promotion: role };
    }

    // A move by its squares ({ from, to, promotion }) or its SAN: the move's record, as chess.js
    // gives it, with castling's `to` the rook's square. An illegal move throws, as in chess.js.
    move(wanted) {
      const position = this.position;
      const move = typeof wanted === 'string' ? parseSan(position, wanted) : this.moveOf(wanted);
      if (!move) throw new Error(`Invalid move: ${typeof wanted === 'string' ? wanted : JSON.stringify(wanted)}`);
      const piece = position.board.get(move.from);
      const target = position.board.get(move.to);
      const enPassant = piece.role === 'pawn' && !target && squareFile(move.from) !== squareFile(move.to);
      const castles = target?.color === piece.color;
      const before = fenOf(position);
      const next = position.clone();
      const san = makeSanAndPlay(next, move);
      this.positions.push(next);
      const record = {
        color: colourOf(piece.color),
        from: makeSquare(move.from),
        to: makeSquare(move.to),
        piece: roleToChar(piece.role),
        captured: enPassant ? 'p' : target && !castles ? roleToChar(target.role) : undefined,
        promotion: move.promotion && roleToChar(move.promotion),
        castles,
        san,
        lan: makeUci(move),
        before,
        after: fenOf(next),
      };
      this.played.push(record);
      return record;
    }

    undo() {
      if (this.played.length === 0) return null;
      this.comments.delete(this.played.length);
      this.positions.pop();
      return this.played.pop();
    }

    history({ verbose = false } = {}) {
      return verbose ? this.played.map(move => ({ ...move })) : this.played.map(move => move.san);
    }

    setHeader(key, value) {
      this.headers[key] = value;
      return this.getHeaders();
    }

    removeHeader(key) {
      const had = key in this.headers;
      if (Roster.includes(key)) this.headers[key] = Unknown[key];
      else delete this.headers[key];
      return had;
    }

    // The tags, with the three a Chess960 game always carries: its variant and its start.
    getHeaders() {
      return { ...this.headers, Variant: 'Chess960', SetUp: '1', FEN: fenOf(this.positions[0]) };
    }

    getComments() {
      return [...this.comments].sort(([a], [b]) => a - b).map(([ply, comment]) => ({ fen: fenOf(this.positions[ply]), comment }));
    }

    // The PGN as chess.js writes one: the seven tags first, then the others, the moves on one
    // line with their comments, and the result.
    pgn() {
      const headers = this.getHeaders();
      const order = [...Roster, ...Object.keys(headers).filter(key => !Roster.includes(key))];
      const tags = order.map(key => `[${key} "${String(headers[key]).replace(/[\\"]/g, '\\$&')}"]`);
      const words = [];
      const comment = ply => this.comments.has(ply) && words.push(`{${this.comments.get(ply)}}`);
      comment(0);
      let number = this.positions[0].fullmoves;
      this.played.forEach((move, index) => {
        if (move.color === 'w') words.push(`${number}.`);
        else if (index === 0) words.push(`${number}. ...`);
        words.push(move.san);
        if (move.color === 'b') number++;
        comment(index + 1);
      });
      words.push(headers.Result || '*');
      return `${tags.join('\n')}\n\n${words.join(' ')}`;
    }

    // Reads a PGN's tags and its main line from the FEN tag on (a Chess960 game has no other
    // start): comments are kept, variations, annotation glyphs and NAGs dropped. Throws, leaving
    // the game as it was, at the first move it cannot play.
    loadPgn(text) {
      const headers = {};
      const body = String(text).replace(/^\s*\[(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]\s*$/gm, (_, key, value) => {
        headers[key] = value.replace(/\\(.)/g, '$1');
        return '';
      });
      if (!headers.FEN) throw new Error('a Chess960 PGN needs its start position in a FEN tag');
      const game = new Game960(headers.FEN);
      for (const [key, value] of Object.entries(headers)) {
        if (!['Variant', 'SetUp', 'FEN'].includes(key)) game.headers[key] = value;
      }
      for (const token of pgnTokens(body)) {
        if (token.comment !== undefined) {
          const ply = game.played.length;
          game.comments.set(ply, game.comments.has(ply) ? `${game.comments.get(ply)} ${token.comment}` : token.comment);
        } else if (Results.has(token.word)) {
          if (!headers.Result) game.headers.Result = token.word;
          break;
        } else {
          try {
            game.move(token.word.replace(/^0-0-0/, 'O-O-O').replace(/^0-0/, 'O-O'));
          } catch {
            throw new Error(`Invalid move in PGN: ${token.word}`);
          }
        }
      }
      Object.assign(this, { headers: game.headers, positions: game.positions, played: game.played, comments: game.comments });
    }
  };
}

// The main line's words and comments of a PGN's movetext: { word } or { comment }. Variations
// (nested), NAGs, glyphs, move numbers and escape lines fall away.
export function pgnTokens(text) {
  const tokens = [];
  let depth = 0;
  for (const [, comment, line, word] of text.matchAll(/\{([^}]*)\}?|;([^\n]*)|(\(|\)|[^\s{};()]+)/g)) {
    if (comment !== undefined || line !== undefined) {
      if (depth === 0) tokens.push({ comment: (comment ?? line).trim() });
    } else if (word === '(') depth++;
    else if (word === ')') depth = Math.max(0, depth - 1);
    else if (depth === 0 && !/^%/.test(word) && !/^\$\d+$/.test(word)) {
      const move = word.replace(/^\d+\.+/, '').replace(/[!?]+$/, '');
      if (move && !/^\.+$/.test(move)) tokens.push({ word: move });
    }
  }
  return tokens;
}
