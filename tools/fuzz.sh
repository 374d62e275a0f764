#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer harnesses with clang (build-fuzz)
# and runs each for SECONDS (default 10) over a copy of its seed corpus in
# fuzz/corpus/NAME, at most 5 s an input (a slow path is a finding). A crash,
# a hang or undefined behaviour stops the run and fails; the input that did
# it is left in build-fuzz/findings. A long run: bash tools/fuzz.sh 3600.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
build=$top/build-fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DTV_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers
mkdir -p "$build/findings"
chmod 777 "$build/findings" # a harness may give up root (mac_fuzz) and still has to write its findings
status=0
for seeds in "$top"/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  work=$(mktemp -d)
  cp "$seeds"/* "$work"/
  chmod -R a+rwX "$work"
  echo "== fuzz $name ($seconds s)"
  if ! (cd "$build/out" && UBSAN_OPTIONS=halt_on_error=1 "$build/fuzz/${name}_fuzz" "$work" \
        -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" 2>&1 | tail -n 12); then
    status=1
  fi
  rm -rf "$work" /tmp/*_fuzz.[0-9]*
done
exit $status
