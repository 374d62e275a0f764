#!/usr/bin/env bash
# Checks that every C++ source and header is formatted as .clang-format says;
# prints the difference of each file that is not and fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
status=0
while IFS= read -r f; do
  if ! clang-format "$f" | diff -u "$f" - >/tmp/format_check.$$; then
    cat /tmp/format_check.$$
    status=1
  fi
done < <(git ls-files '*.cpp' '*.h')
rm -f /tmp/format_check.$$
[ $status -eq 0 ] && echo "format: every file as .clang-format says" || echo "format: run clang-format -i on the files above"
exit $status
