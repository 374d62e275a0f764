#!/usr/bin/env bash
# win32.sh build|test [DIR]: the 32-bit Windows build (mingw-w64) into
# DIR/out (default build-win32), or that build and its tests run by CTest
# under Wine: a 32-bit prefix of its own, the null graphics driver (no
# display needed), one wineserver kept up for the whole run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-}
dir=${2:-$top/build-win32}
case "$what" in
build | test) ;;
*)
  echo "usage: win32.sh build|test [DIR]" >&2
  exit 2
  ;;
esac
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DTV_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
[ "$what" = build ] && exit 0

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-/tmp/trafview-wine-$(id -u)}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
fi
# The serial tests' line: COM6 and COM7 are the two ends of a pseudo-terminal
# pair that socat joins, each left as the kernel makes it.
pair=$(mktemp -d /tmp/trafview-com.XXXXXX)
socat pty,link="$pair/com6" pty,link="$pair/com7" &
socat_pid=$!
trap 'kill $socat_pid 2>/dev/null || true; rm -rf "$pair"' EXIT
for _ in $(seq 100); do
  [ -e "$pair/com6" ] && [ -e "$pair/com7" ] && break
  sleep 0.05
done
ln -sfn "$pair/com6" "$WINEPREFIX/dosdevices/com6"
ln -sfn "$pair/com7" "$WINEPREFIX/dosdevices/com7"
wineserver -k 2>/dev/null || true # the server wineboot left, or one from an earlier run
wineserver -p
# Wine's helper processes (services, the desktop) start with the first
# program and inherit its output; started here, they hold /dev/null and not
# the pipe CTest reads a test's output from until the test ends.
wineboot >/dev/null 2>&1
status=0
(cd "$dir" && ctest --output-on-failure -j "$(nproc)") || status=1
wineserver -k || true
exit $status
