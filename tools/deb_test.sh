#!/usr/bin/env bash
# deb_test.sh BUILD_DIR: makes the .deb from the build (cpack), checks what it
# declares, unpacks it into a scratch root (dpkg-deb -x) and runs trafcat and
# trafview from there, away from the build folder.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/tvdeb-XXXXXX)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/*.deb)
info=$(dpkg-deb -I "$deb") # whole outputs first: grep -q leaving a pipe early fails it under pipefail
grep -q "Depends:.*libqt6widgets6.*libpcap0.8" <<<"$info"
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/trafview usr/bin/trafcat usr/lib/trafview/libfacade.so usr/lib/trafview/libsniffkit.so \
         usr/lib/cmake/trafview/trafviewConfig.cmake usr/include/trafview/facade.h \
         usr/share/applications/trafview.desktop usr/share/icons/hicolor/48x48/apps/trafview.png \
         usr/share/man/man1/trafview.1.gz usr/share/man/man1/trafcat.1.gz usr/share/doc/trafview/README.md \
         usr/share/doc/trafview/trafcat.md; do
  test -e "$work/root/$f" || { echo "missing from the package: $f"; exit 1; }
done
page=$(gzip -dc "$work/root/usr/share/man/man1/trafview.1.gz")
grep -q "setcap cap_net_raw,cap_net_admin=eip" <<<"$page"
cd "$work"
help=$("$work/root/usr/bin/trafcat" --help)
grep -q "Exit codes" <<<"$help"
read_back=$("$work/root/usr/bin/trafcat" shm 4711 --read 0:3 --hex)
grep -q "OnRead : 00 00 00" <<<"$read_back"
QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/trafview" --no-config --grab "$work/window.png" 2>/dev/null
test -s "$work/window.png"
echo "$(basename "$deb"): installs trafview and trafcat, which run from the unpacked root"
