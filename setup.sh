#!/usr/bin/env bash
# Sets ZANTHOR up on a Debian or Ubuntu machine and then plays or tests it.
#   ./setup.sh play   install what is missing, build, start the game
#   ./setup.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

# What the game and its tests need, from the distribution's packages.
PACKAGES=(
  g++ make cmake pkg-config                  # the tool chain
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev
  fonts-urw-base35                           # the Bookman face
  fonts-ipafont-mincho fonts-ipafont-gothic  # the Japanese faces
  libgtest-dev libgmock-dev libbenchmark-dev # tests and benchmarks
  xvfb xdotool imagemagick                   # the real-window test
  clang libclang-rt-dev                      # the fuzzers
)

install_missing() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTHOR_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

case "${1:-}" in
  play)
    install_missing
    build build
    exec build/zanthor
    ;;
  test)
    install_missing
    build build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    # The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-sanitize -DZANTHOR_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" -LE window
    if [ -x fuzz/run.sh ]; then fuzz/run.sh; fi
    ;;
  *)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
