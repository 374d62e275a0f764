#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (as root): the
# Linux build's, then the Windows build's (tools/win32.sh: mingw-w64, the
# GoogleTest sources, and 32-bit Wine to run the tests).
set -euo pipefail
linux=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev python3 socat iproute2 binutils
       qt6-base-dev fonts-dejavu-core libpcap-dev clang-format clang libclang-rt-dev libcli11-dev
       nlohmann-json3-dev help2man)
windows=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest wine wine32:i386)
updated=0
install() { # install [apt-get options...] -- packages...
  local options=()
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  if [ $updated = 0 ]; then
    apt-get update -q
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${options[@]}" "${missing[@]}"
}
install -- "${linux[@]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386 # for wine32
  updated=0
fi
install --no-install-recommends -- "${windows[@]}"
