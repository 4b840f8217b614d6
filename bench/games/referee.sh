# Sourced by the scripts that play games: where the project's referee is (match.mjs beside this
# file), refereeReady, which installs its npm packages on first use, as package-lock.json
# pins them, and refereeFaults, which reads a match's JSON for games lost other than over the board. Two scripts (or two test runs) starting at once install them once: the second waits
# for the first and finds them there.
games_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
referee=$games_dir/match.mjs

refereeReady() {
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        echo "the referee needs node and npm (apt-get install -y nodejs npm)" >&2
        return 1
    fi
    local stamp=$games_dir/node_modules/.package-lock.json
    if [ ! -f "$stamp" ] || [ "$games_dir/package-lock.json" -nt "$stamp" ]; then
        flock "$games_dir/package-lock.json" bash -c '
            cd "$1"
            [ -f node_modules/.package-lock.json ] && [ ! package-lock.json -nt node_modules/.package-lock.json ] ||
                npm ci --no-audit --no-fund --loglevel=error' _ "$games_dir" >&2
    fi
}

# refereeFaults SCRIPT JSON [PREFIX]: lists the games of match.mjs's JSON that a side whose name
# starts with PREFIX (any side without one) lost by an illegal move, a crash, the clock or a hang,
# or that have no result; says how many under the script's name, and fails when there was any.
refereeFaults() {
    node - "$@" <<'EOF'
const [script, file, prefix = ''] = process.argv.slice(2);
const data = JSON.parse(require('fs').readFileSync(file, 'utf8'));
const loser = g => (g.loser === 'w' ? g.white : g.black);
const bad = data.games.filter(g => (g.lossType && loser(g).startsWith(prefix)) || g.result === '*');
for (const g of bad) console.log(`  round ${g.round} ${g.white} - ${g.black} ${g.result}: ${g.reason}`);
const who = prefix ? ` by ${prefix}` : '';
console.log(`${script}: ${data.games.length} games, ${bad.length} lost${who} other than over the board`);
process.exit(bad.length ? 1 : 0);
EOF
}
