# Sourced by the scripts that play games: where the project's referee is (match.mjs beside this
# file), and refereeReady, which installs its npm packages on first use, as package-lock.json
# pins them. Two scripts (or two test runs) starting at once install them once: the second waits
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
