#!/bin/sh
# Usage: install_test.sh BUILD_DIR SOURCE_DIR BINDIR DATADIR
# Installs into a fresh prefix, then shows that the installed program takes its
# initial settings from the installed data folder, not from the source tree.
set -eu

build=$1
source=$2
bindir=$3
datadir=$4

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

program=$prefix/$bindir/tarnwick
data=$prefix/$datadir
[ -x "$program" ] || fail "no installed program at $program"
for file in tarnwick/tarnwick.ini tarnwick/tarnwickformat.ini \
    tarnwick/translations/tarnwick_de.qm \
    applications/org.tarnwick.Tarnwick.desktop icons/hicolor/scalable/apps/tarnwick.svg; do
    [ -s "$data/$file" ] || fail "missing $data/$file"
done
for file in man/man1/tarnwick.1.gz man/man1/tarnwick-cli.1.gz bash-completion/completions/tarnwick-cli; do
    [ -s "$data/$file" ] || fail "missing $data/$file"
done
grep -q '^complete -F _tarnwick_cli tarnwick-cli$' "$data/bash-completion/completions/tarnwick-cli" ||
    fail "the completion does not complete tarnwick-cli"
cmp -s "$source/ui/org.tarnwick.Tarnwick.desktop" "$data/applications/org.tarnwick.Tarnwick.desktop" || fail "desktop entry differs"
grep -q '^Exec=tarnwick' "$data/applications/org.tarnwick.Tarnwick.desktop" || fail "desktop entry does not start tarnwick"
grep -q '<svg' "$data/icons/hicolor/scalable/apps/tarnwick.svg" || fail "icon is not an SVG"

# A marker only the installed copy has: the source tree's file lacks it.
printf '\n[installcheck]\nmarker=1\n' >>"$data/tarnwick/tarnwick.ini"
! grep -q '^\[installcheck\]' "$source/data/tarnwick.ini" || fail "source settings already hold the marker"

mkdir -p "$work/home" "$work/config"
HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/home XDG_STATE_HOME=$work/home/state QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
    "$program" >"$work/program.log" 2>&1 &
pid=$!
settings=$work/config/tarnwick/tarnwick.ini
sleep 3
# Slow builds (sanitizers) may need longer to get that far.
waited=0
while [ ! -f "$settings" ] && [ "$waited" -lt 30 ]; do
    sleep 1
    waited=$((waited + 1))
done
kill -0 "$pid" 2>/dev/null || { cat "$work/program.log"; fail "the installed program stopped early"; }
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

[ -f "$settings" ] || { cat "$work/program.log"; fail "no settings file at $settings"; }
grep -q '^\[installcheck\]' "$settings" && grep -q '^marker=1' "$settings" ||
    fail "settings file was not copied from the installed data folder"
echo "install test passed"
