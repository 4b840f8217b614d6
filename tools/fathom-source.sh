#!/usr/bin/env bash
# fathom-source.sh DIR
# Puts the source of the Fathom library (Debian's source package "fathom", MIT licence) in DIR:
# tbprobe.c, the files it includes and the licence, for the builds that compile the library
# themselves (the Windows cross builds and the thread sanitizer's: OSTREL_FATHOM_SOURCE in
# CMakeLists.txt). Only Debian's archive is asked, through apt-get source, which needs a deb-src
# line in apt's sources: where there is none and the script runs as root, it adds one with the
# mirror and suites of the machine's own deb lines. Does nothing when DIR already holds the source.
set -euo pipefail

dir=${1:?usage: fathom-source.sh DIR}
[ -f "$dir/tbprobe.c" ] && exit 0
for tool in apt-get dpkg-source; do
    if ! command -v "$tool" >/dev/null; then
        echo "fathom-source.sh: $tool is missing (Debian packages apt and dpkg-dev)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fetch() { (cd "$work" && apt-get source fathom) >"$work/apt.log" 2>&1; }

if ! fetch; then
    if [ "$(id -u)" != 0 ]; then
        echo "fathom-source.sh: apt-get source fathom failed (no deb-src line in apt's sources?):" >&2
        cat "$work/apt.log" >&2
        exit 1
    fi
    # A deb-src twin of each deb source: deb822 files (Types: deb) and one-line lists alike.
    added=/etc/apt/sources.list.d/ostrel-deb-src.sources
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$added" ] || continue
        grep -q '^Types: deb$' "$f" || continue
        sed 's/^Types: deb$/Types: deb-src/' "$f"
        echo
    done >"$added"
    [ -s "$added" ] || rm -f "$added"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f"
    done >/etc/apt/sources.list.d/ostrel-deb-src.list
    [ -s /etc/apt/sources.list.d/ostrel-deb-src.list ] || rm -f /etc/apt/sources.list.d/ostrel-deb-src.list
    apt-get update >"$work/update.log" 2>&1 || true
    if ! fetch; then
        echo "fathom-source.sh: apt-get source fathom failed:" >&2
        cat "$work/apt.log" >&2
        exit 1
    fi
fi

source=$(find "$work" -maxdepth 1 -type d -name 'fathom-*' | head -1)
if [ -z "$source" ] || [ ! -f "$source/src/tbprobe.c" ]; then
    echo "fathom-source.sh: the source package holds no src/tbprobe.c" >&2
    exit 1
fi
mkdir -p "$dir"
cp "$source"/src/tbprobe.c "$source"/src/tbprobe.h "$source"/src/tbconfig.h "$source"/src/tbchess.c \
    "$source"/src/stdendian.h "$source"/LICENSE "$dir"/
basename "$(find "$work" -maxdepth 1 -name 'fathom_*.dsc' | head -1)" .dsc >"$dir/VERSION"
echo "fathom-source.sh: $(cat "$dir/VERSION") (Debian's source package) in $dir"
