#!/usr/bin/env bash
# Sets ZANTHOR up on a Debian or Ubuntu machine and then plays or tests it.
#   ./setup.sh play   install what the game needs, build the game, start it
#   ./setup.sh test   install what the tests need too, build everything, run every test
#   ./setup.sh deb    install what packaging needs, build build-deb/zanthor_VERSION_amd64.deb
#   ./setup.sh windows  install the cross compiler, build
#                       build-windows/zanthor-VERSION-windows-x64.zip
#   ./setup.sh web [PORT]  install emscripten, build the page in build-web and serve it at
#                          http://127.0.0.1:PORT/ (8080 unless given) until stopped
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the game needs, from the distribution's packages.
GAME_PACKAGES=(
  g++ make cmake pkg-config                  # the tool chain
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev zlib1g-dev
  fonts-urw-base35                           # the Bookman face
  fonts-ipafont-mincho fonts-ipafont-gothic  # the Japanese faces
)
# What the tests, benchmarks and fuzzers need besides.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev # tests and benchmarks
  nlohmann-json3-dev                         # the tests read traces as JSON
  python3-fonttools                          # the fonts the other targets come with
  libfluidsynth-dev timgm6mb-soundfont       # a player's soundfont for the tune
  xvfb xdotool imagemagick                   # the real-window test
  clang libclang-rt-dev                      # the fuzzers
)
# What the Debian package needs besides: its build, and the distribution's checks of it.
DEB_PACKAGES=(
  dpkg-dev                                   # dpkg-shlibdeps and dpkg-buildflags
  lintian appstream desktop-file-utils       # the package test's checks
  devscripts                                 # hardening-check, also the package test's
)

# What the Windows build needs besides (mingw-w64; SDL2, SDL2_ttf, FreeType and zlib come
# from third_party/), and what its tests under Wine need (tests/windows/windows_test.sh).
WINDOWS_PACKAGES=(
  g++ make cmake zlib1g-dev                  # the generators, built for this machine
  g++-mingw-w64-x86-64-posix                 # the cross compiler, with windres and strip
  fonts-urw-base35                           # the font files that come with the game,
  fonts-ipafont-mincho fonts-ipafont-gothic  #   the IPA faces cut down by fontTools
  python3 python3-fonttools
)
WINDOWS_TEST_PACKAGES=(
  wine64                                     # zanthor.exe run under Wine
  xvfb xdotool imagemagick libx11-dev        # its window on a virtual X server
  unzip                                      # the zip unpacked as a player would
)

# What the browser build needs besides (Debian's emscripten, which brings clang, lld, binaryen
# and Node.js; SDL2, SDL2_ttf, FreeType and zlib come from third_party/), and what its tests
# need (tests/web/web_test.sh: Node.js and headless Chromium).
WEB_PACKAGES=(
  g++ make cmake zlib1g-dev                  # the generators, built for this machine
  emscripten                                 # emcc, emcmake, Node.js
  fonts-urw-base35                           # the font files that come with the game,
  fonts-ipafont-mincho fonts-ipafont-gothic  #   the IPA faces cut down by fontTools
  python3 python3-fonttools                  # and the page's server (tools/web/serve.py)
)
WEB_TEST_PACKAGES=(
  chromium                                   # the page in headless Chromium
)

# install_missing PACKAGE...: installs the packages that are not installed yet, through
# sudo when not run as root. Without a way to become root it says what to run instead.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: these packages are missing: ${missing[*]}" >&2
      echo "setup: there is no sudo here; as root, run:" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      echo "setup: then run $0 ${ACTION} again." >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Warnings are errors in the test command only (and so in CI): a player's or a
# distribution's build on a newer compiler must not fail on a warning it did not know.
WERROR=OFF

configure() {  # configure DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTHOR_WERROR="$WERROR" "$@" >/dev/null
}

# setup_windows: ./setup.sh windows: the Windows build in build-windows (Release),
# zanthor.exe and the players' zip. The compilers' temporary files stay in it.
setup_windows() {
  install_missing "${WINDOWS_PACKAGES[@]}"
  mkdir -p build-windows/tmp
  TMPDIR=$PWD/build-windows/tmp cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
    -DZANTHOR_WERROR="$WERROR" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
    >/dev/null
  TMPDIR=$PWD/build-windows/tmp cmake --build build-windows -j "$(nproc)" --target windows_zip \
    record_file_check
  ls build-windows/zanthor-*-windows-x64.zip
}

# test_windows: the test command's part for Windows: the build, then zanthor.exe under Wine
# held against the Linux build in build/. ZANTHOR_SKIP_WINDOWS=1 skips it, saying so.
test_windows() {
  if [ "${ZANTHOR_SKIP_WINDOWS:-0}" = 1 ]; then
    echo "setup: the Windows tests are skipped (ZANTHOR_SKIP_WINDOWS=1)"
    return 0
  fi
  install_missing "${WINDOWS_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}"
  setup_windows
  tests/windows/windows_test.sh build build-windows
}

# build_web: the browser build in build-web (Release): the page with its
# program and package, and zanthor-headless.js for Node.js. The compilers' temporary files
# stay in it.
build_web() {
  install_missing "${WEB_PACKAGES[@]}"
  mkdir -p build-web/tmp
  TMPDIR=$PWD/build-web/tmp emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
    -DZANTHOR_WERROR="$WERROR" >/dev/null
  TMPDIR=$PWD/build-web/tmp cmake --build build-web -j "$(nproc)" --target zanthor \
    zanthor-headless web_page
}

# test_web: the test command's part for the browser: the build, then Node.js and headless
# Chromium held against the Linux build in build/. ZANTHOR_SKIP_WEB=1 skips it, saying so.
test_web() {
  if [ "${ZANTHOR_SKIP_WEB:-0}" = 1 ]; then
    echo "setup: the browser tests are skipped (ZANTHOR_SKIP_WEB=1)"
    return 0
  fi
  install_missing "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
  build_web
  tests/web/web_test.sh build build-web
}

ACTION=${1:-}
case "$ACTION" in
  play)
    install_missing "${GAME_PACKAGES[@]}"
    configure build -DZANTHOR_TESTS=OFF -DZANTHOR_BENCH=OFF
    cmake --build build -j "$(nproc)" --target zanthor
    exec build/zanthor
    ;;
  test)
    WERROR=ON
    install_missing "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
    configure build -DZANTHOR_TESTS=ON -DZANTHOR_BENCH=ON
    cmake --build build -j "$(nproc)"
    # The tests run in a temporary folder of their own, which must be empty again at the
    # end: a test that leaves a file behind fails the run.
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-test-run.XXXXXX")
    export TMPDIR=$scratch
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    # The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure build-sanitize -DZANTHOR_SANITIZE=ON -DZANTHOR_TESTS=ON -DZANTHOR_BENCH=OFF
    cmake --build build-sanitize -j "$(nproc)"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" -LE window
    fuzz/run.sh
    test_windows
    test_web
    left=$(find "$scratch" -mindepth 1 -maxdepth 1 | head -n 5)
    if [ -n "$left" ]; then
      echo "setup: the tests left files behind in $scratch:" >&2
      echo "$left" >&2
      exit 1
    fi
    rmdir "$scratch"
    echo "setup: every test passed"
    ;;
  deb)
    install_missing "${GAME_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
    configure build-deb -DZANTHOR_DEB=ON -DZANTHOR_TESTS=OFF -DZANTHOR_BENCH=OFF
    cmake --build build-deb -j "$(nproc)"
    cpack --config build-deb/CPackConfig.cmake -B build-deb >/dev/null
    ls build-deb/zanthor_*_amd64.deb
    ;;
  windows)
    setup_windows
    ;;
  web)
    port=${2:-8080}
    [[ $port =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || {
      echo "setup: a port is a number from 1 to 65535, not \"$port\"" >&2
      exit 2
    }
    build_web
    # Only this machine can reach it (127.0.0.1).
    exec python3 tools/web/serve.py --root build-web --port "$port"
    ;;
  *)
    echo "usage: $0 play|test|deb|windows|web [PORT]" >&2
    exit 2
    ;;
esac
