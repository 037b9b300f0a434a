#!/usr/bin/env bash
# The Debian package as a user gets it: what it holds, what it depends on,
# and the program unpacked into a throwaway root starting on a virtual display
# with the package's own data (not the source tree's).
# Usage: installed_package_test.sh PATH/TO/tarnwick_VERSION_amd64.deb
set -eu
deb=$(realpath "${1:?usage: $0 PATH/TO/tarnwick_VERSION_amd64.deb}")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/x11_session.sh"

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
for file in ./usr/bin/tarnwick ./usr/bin/tarnwick-cli \
    ./usr/share/tarnwick/tarnwick.ini ./usr/share/tarnwick/tarnwickformat.ini ./usr/share/tarnwick/translations/tarnwick_de.qm \
    ./usr/share/applications/org.tarnwick.Tarnwick.desktop ./usr/share/metainfo/org.tarnwick.Tarnwick.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/tarnwick.svg \
    ./usr/share/icons/hicolor/16x16/apps/tarnwick.png ./usr/share/icons/hicolor/48x48/apps/tarnwick.png \
    ./usr/share/icons/hicolor/256x256/apps/tarnwick.png \
    ./usr/share/man/man1/tarnwick.1.gz ./usr/share/man/man1/tarnwick-cli.1.gz \
    ./usr/share/bash-completion/completions/tarnwick-cli \
    ./usr/share/doc/tarnwick/copyright ./usr/share/doc/tarnwick/changelog.gz; do
    grep -qxF "$file" <<<"$contents" || x11_fail "the package lacks $file"
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libavcodec59 libavformat59 libsdl2-2.0-0 fonts-dejavu-core; do
    grep -q "$library" <<<"$depends" || x11_fail "the package does not depend on $library: $depends"
done

x11_begin_test installed_package
root="$X11_TMP/root"
dpkg-deb -x "$deb" "$root"
file "$root/usr/share/icons/hicolor/256x256/apps/tarnwick.png" | grep -q '256 x 256' || x11_fail "the 256 px icon is not 256 px"
man -l "$root/usr/share/man/man1/tarnwick-cli.1.gz" 2>&1 | grep -q 'EXIT STATUS' || x11_fail "the manual does not read"
profiles=$("$root/usr/bin/tarnwick-cli" profiles --json | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')
[ "$profiles" -gt 100 ] || x11_fail "the installed command line lists $profiles profiles"

# A marker only the unpacked data has: the program must copy its settings from there.
printf '\n[installcheck]\nmarker=1\n' >>"$root/usr/share/tarnwick/tarnwick.ini"
x11_start_program "$root/usr/bin/tarnwick"
wait_for_window '^Tarnwick' 40 >/dev/null
settings="$XDG_CONFIG_HOME/tarnwick/tarnwick.ini"
grep -q '^\[installcheck\]' "$settings" || x11_fail "the settings did not come from the package's data"
x11_log "the package holds what it should and its program starts from it"
