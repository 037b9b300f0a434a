#!/bin/sh
# Installs the Debian 12 packages Tarnwick needs to build, run and test.
# Quick when everything is already there: only missing packages are fetched.
set -eu

# xvfb and xdotool: the end-to-end test and the screenshots drive the real program.
# fonts-dejavu-core: watermark texts need a font wherever the program runs.
# clang-14 and libclang-rt-14-dev: scripts/fuzz.sh builds the libFuzzer targets.
# dvdauthor and vcdimager: the disc profiles' outputs are checked by the authoring programs.
# python3: the include check (scripts/check_includes.py) and the catalogue generator.
# handbrake-cli: the peer of the today benchmark (bench/today_bench.cpp).
# dpkg-dev, file, lintian, appstream, desktop-file-utils: scripts/package.sh builds the Debian package
# (dpkg-shlibdeps finds its dependencies) and checks it as a distribution would.
# groff-base and man-db: the manual pages' test formats them with groff and reads them with man and lexgrog.
# qt6-l10n-tools, qt6-tools-dev and qt6-translations-l10n: lupdate/lrelease build the translations, Qt's own German texts.
PACKAGES="g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev
qt6-base-dev qt6-qpa-plugins libgl-dev qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
libsdl2-dev libturbojpeg0-dev libopencore-amrnb-dev ffmpeg
xvfb xdotool fonts-dejavu-core
clang-14 libclang-rt-14-dev python3
dvdauthor vcdimager
handbrake-cli
dpkg-dev file lintian appstream desktop-file-utils
groff-base man-db"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "Missing packages:$missing; run this script as root or install sudo." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
