// What the page reads out of the engine's lines: search info, the options of its uci reply and
// the evaluation trace the `eval` command prints. No page state here, so that node tests can
// feed it the engine's real output.

// An info line's fields, or null for one that carries no search result (a string).
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info') return null;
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
      if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') info.bound = words[++i];
    } else if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'currmovenumber', 'hashfull'].includes(w)) {
      info[w] = Number(words[++i]);
    } else if (w === 'currmove') {
      info.currmove = words[++i];
    } else if (w === 'string') {
      return null;
    }
  }
  return info;
}

// One "option name ... type ..." line of the uci reply: { name, type, default, min, max, vars }.
// A name may hold spaces, so the words up to "type" are the name.
export function parseOption(line) {
  const match = /^option name (.+?) type (\w+)(.*)$/.exec(line.trim());
  if (!match) return null;
  const option = { name: match[1], type: match[2], vars: [] };
  const words = match[3].trim().split(/\s+/).filter(Boolean);
  for (let i = 0; i < words.length; i++) {
    const key = words[i];
    if (key === 'var') option.vars.push(words[++i]);
    else if (key === 'min' || key === 'max') option[key] = Number(words[++i]);
    else if (key === 'default') option.default = words[i + 1] === 'var' || words[i + 1] === undefined ? '' : words[++i];
  }
  return option;
}

// The `eval` trace: each term's White - Black middle-game and endgame values (tenths of a
// centipawn, white's view), the phase the engine blends them with, the final evaluation (side to
// move's view, as the engine prints it) and the network's when it is on. The per-term
// centipawns are the plain blend; the engine's scale factors apply to the total only.
export function parseEvalTrace(lines) {
  const trace = { terms: [], tempo: null, phase: null, phases: 24, evaluation: null, network: null, sideToMove: null };
  let inTable = false;
  for (const raw of lines) {
    const line = raw.trimEnd();
    let m;
    if (/^-{20,}$/.test(line)) {
      inTable = !inTable;  // the term rows lie between the two rules
      continue;
    }
    if ((m = /^Position\s+\S+ ([wb]) /.exec(line))) trace.sideToMove = m[1];
    else if ((m = /^Tempo \((white|black) to move\).*?(-?\d+)\s+(-?\d+)$/.exec(line))) trace.tempo = { name: 'Tempo (the side to move)', mg: Number(m[2]), eg: Number(m[3]) };
    else if ((m = /^Phase\s+(\d+) of (\d+)/.exec(line))) {
      trace.phase = Number(m[1]);
      trace.phases = Number(m[2]);
    } else if ((m = /^Evaluation: (-?\d+)/.exec(line))) trace.evaluation = Number(m[1]);
    else if ((m = /^Network evaluation: (-?\d+)/.exec(line))) trace.network = Number(m[1]);
    else if (inTable && (m = /^(.*?)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)$/.exec(line))) {
      trace.terms.push({ name: m[1].trim(), mg: Number(m[6]), eg: Number(m[7]) });
    }
  }
  if (trace.phase !== null) {
    for (const term of [...trace.terms, trace.tempo].filter(Boolean)) term.cp = blend(term, trace.phase, trace.phases);
  }
  return trace;
}

function blend({ mg, eg }, phase, phases) {
  return Math.round((mg * phase + eg * (phases - phase)) / phases) / 10;
}

// The terms that changed from one trace to another, largest change first, in centipawns from
// the point of view of `side` ('w' or 'b'). The tempo comes last: every move hands it to the
// other side, so it would head every list and say nothing of the move.
export function explainChange(before, after, side = 'w') {
  const sign = side === 'w' ? 1 : -1;
  const terms = trace => [...trace.terms, trace.tempo].filter(Boolean);
  const earlier = new Map(terms(before).map(t => [t.name, t.cp]));
  const own = value => sign * value + 0;  // + 0: no -0 for a term that is nothing on either side
  return terms(after).map(t => ({
    name: t.name,
    before: own(earlier.get(t.name) ?? 0),
    after: own(t.cp),
    change: own(Math.round((t.cp - (earlier.get(t.name) ?? 0)) * 10) / 10),
  })).sort((a, b) => (a.name === after.tempo?.name) - (b.name === after.tempo?.name) || Math.abs(b.change) - Math.abs(a.change));
}

// How many variations (parenthesised lines outside comments) a PGN holds: the page keeps one
// line and says how many it dropped.
export function countVariations(pgn) {
  let depth = 0, count = 0, inBrace = false, inLine = false;
  for (const ch of pgn) {
    if (inLine) {
      if (ch === '\n') inLine = false;
    } else if (inBrace) {
      if (ch === '}') inBrace = false;
    } else if (ch === '{') inBrace = true;
    else if (ch === ';') inLine = true;
    else if (ch === '(') {
      if (depth === 0) count++;
      depth++;
    } else if (ch === ')') depth = Math.max(0, depth - 1);
  }
  return count;
}
