#!/bin/sh
# Builds the Debian package build/package/tarnwick_VERSION_amd64.deb: a
# release build with Debian's hardening flags, installed under /usr by CPack,
# its library dependencies found by dpkg-shlibdeps. Then checks it as a
# distribution would: lintian (no error), appstreamcli and
# desktop-file-validate on what it installs.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

dir=build/package
if [ ! -f "$dir/build.ninja" ]; then
    # Debian's own flags (optimised, hardened); no debugging data: the package is stripped anyway.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
    CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        cmake -G Ninja -S . -B "$dir" -DCMAKE_BUILD_TYPE=None -DTARNWICK_BUILD_TESTS=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr
fi
cmake --build "$dir"
rm -f "$dir"/tarnwick_*.deb
(cd "$dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
deb=$(ls "$dir"/tarnwick_*_amd64.deb)

echo "Checking $deb"
lintian --fail-on error --display-level ">=warning" --tag-display-limit 0 "$deb"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$root"/usr/share/applications/*.desktop
echo "Built $deb"
