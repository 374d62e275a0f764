#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every
# test three times: a plain build with warnings as errors, one under
# AddressSanitizer and UndefinedBehaviorSanitizer, and one under
# ThreadSanitizer; then the 32-bit Windows build and its tests under Wine,
# and the fuzzers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/setup.sh"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
status=0
echo "== format"
bash "$top/tools/format_check.sh" || status=1
run() {
  local name=$1
  shift
  echo "== $name build"
  bash "$top/tools/build.sh" "$top/build-$name" -DTV_WERROR=ON "$@"
  echo "== $name tests"
  (cd "$top/build-$name" && ctest --output-on-failure -j "$(nproc)") || status=1
}
run plain
run asan -DTV_SANITIZE=address,undefined
run tsan -DTV_SANITIZE=thread
echo "== win32 build and tests (Wine)"
bash "$top/tools/win32.sh" test "$top/build-win32" || status=1
echo "== fuzz"
bash "$top/tools/fuzz.sh" 30 || status=1
exit $status
