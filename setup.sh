#!/usr/bin/env bash
# Sets ZANTHOR up on a Debian or Ubuntu machine and then plays or tests it.
#   ./setup.sh play   install what the game needs, build the game, start it
#   ./setup.sh test   install what the tests need too, build everything, run every test
#   ./setup.sh deb    install what packaging needs, build build-deb/zanthor_VERSION_ARCH.deb
#                     for this machine (amd64, or arm64 on an arm64 machine)
#   ./setup.sh deb arm64  the same for 64-bit ARM, cross-built on an amd64 machine with the
#                         distribution's arm64 libraries: build-deb-arm64/zanthor_VERSION_arm64.deb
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
  xvfb openbox                               # and in a real window, with a window manager
)

# What the arm64 package needs on an amd64 machine besides: the cross compiler, and the
# libraries the game links as Debian's arm64 packages, installed beside this machine's own
# (multiarch: arm64 is added as a foreign architecture). The generators are built for this
# machine.
ARM64_PACKAGES=(
  g++ make cmake zlib1g-dev                  # the generators, built for this machine
  g++-aarch64-linux-gnu                      # the cross compiler, with its binutils
  pkgconf:arm64                              # aarch64-linux-gnu-pkg-config
  libsdl2-dev:arm64 libsdl2-ttf-dev:arm64 libfontconfig-dev:arm64 zlib1g-dev:arm64
)
# What its tests need (tests/arm64/): the arm64 program run under emulation, in a window on
# a virtual X server and with the faces it draws in; a fresh arm64 root for the package.
ARM64_TEST_PACKAGES=(
  qemu-user-static                           # qemu-aarch64-static
  xvfb xdotool imagemagick file              # the window, and what the program is
  fonts-urw-base35                           # the faces, read by the arm64 fontconfig
  fonts-ipafont-mincho fonts-ipafont-gothic
  debootstrap                                # the fresh arm64 root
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
  # zanthor.exe is an x86-64 program, and Wine runs only programs of the machine's own
  # processor (Debian's Wine for arm64 runs Windows programs for arm64).
  if [ "$(dpkg --print-architecture)" != amd64 ]; then
    echo "setup: the Windows tests are skipped: Wine runs the x86-64 zanthor.exe only on an" \
      "x86-64 machine, and this one is $(dpkg --print-architecture)"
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

# as_root COMMAND...: COMMAND as root, through sudo when not run as root; without either it
# says what to run instead.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup: this needs root, and there is no sudo here; as root, run:" >&2
    echo "  $*" >&2
    echo "setup: then run $0 ${ACTION} again." >&2
    exit 1
  fi
}

# arm64_cross_ready: whether this machine can cross-build for arm64 with the distribution's
# own arm64 libraries (says why not). Debian's archive serves every architecture at the same
# address, so adding arm64 takes nothing but dpkg's word; other distributions (Ubuntu keeps
# arm64 on another server) would need their package sources changed first, which is theirs
# to do.
arm64_cross_ready() {
  local id
  id=$(. /etc/os-release && echo "${ID:-unknown}")
  if [ "$id" != debian ]; then
    echo "setup: cross-building for arm64 needs Debian's archive, which serves arm64 packages" \
      "beside this machine's; this machine runs $id" >&2
    return 1
  fi
}

# add_arm64: arm64 as a foreign architecture of dpkg, once, so that apt installs Debian's
# arm64 packages beside this machine's own (multiarch).
add_arm64() {
  dpkg --print-foreign-architectures | grep -qx arm64 && return 0
  echo "setup: adding arm64 as a foreign architecture (dpkg --add-architecture arm64)"
  as_root dpkg --add-architecture arm64
}

# setup_deb_arm64: ./setup.sh deb arm64: the arm64 package in build-deb-arm64, cross-built on
# an amd64 machine (cmake/toolchains/aarch64-linux-gnu.cmake), built natively on an arm64 one.
setup_deb_arm64() {
  local cross=()
  if [ "$(dpkg --print-architecture)" = arm64 ]; then
    install_missing "${GAME_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
  else
    arm64_cross_ready || exit 1
    add_arm64
    install_missing "${ARM64_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
    cross=(-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake)
  fi
  configure build-deb-arm64 -DZANTHOR_DEB=ON -DZANTHOR_TESTS=OFF -DZANTHOR_BENCH=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${cross[@]}"
  cmake --build build-deb-arm64 -j "$(nproc)"
  cpack --config build-deb-arm64/CPackConfig.cmake -B build-deb-arm64 >/dev/null
  ls build-deb-arm64/zanthor_*_arm64.deb
}

# test_arm64: the test command's part for arm64: the package cross-built, checked as this
# machine's is (tests/package/package_test.sh), its program under emulation held against the
# amd64 build in build/, and the package installed into a fresh arm64 root
# (tests/arm64/). ZANTHOR_SKIP_ARM64=1 skips it, saying so.
test_arm64() {
  if [ "${ZANTHOR_SKIP_ARM64:-0}" = 1 ]; then
    echo "setup: the arm64 tests are skipped (ZANTHOR_SKIP_ARM64=1)"
    return 0
  fi
  if [ "$(dpkg --print-architecture)" = arm64 ]; then
    echo "setup: the arm64 tests under emulation are skipped: this machine is arm64 itself," \
      "and every test above ran on it natively"
    return 0
  fi
  local why=
  if [ "$(dpkg --print-architecture)" != amd64 ]; then
    why="this machine is $(dpkg --print-architecture)"
  elif ! why=$(arm64_cross_ready 2>&1); then
    why=${why#setup: }
  fi
  if [ -n "$why" ]; then
    echo "setup: the arm64 tests are skipped: they cross-build on an amd64 Debian machine ($why)"
    return 0
  fi
  local started=$SECONDS
  setup_deb_arm64
  install_missing "${ARM64_TEST_PACKAGES[@]}"
  tests/package/package_test.sh . build-deb-arm64
  tests/arm64/arm64_test.sh build build-deb-arm64
  tests/arm64/fresh_root_install.sh build-deb-arm64/zanthor_*_arm64.deb ||
    [ $? = 77 ] # (no root could be made: the package's contents and fields are checked above)
  echo "setup: the arm64 tests took $((SECONDS - started)) s"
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
    test_arm64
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
    case "${2:-}" in
      "")
        install_missing "${GAME_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
        configure build-deb -DZANTHOR_DEB=ON -DZANTHOR_TESTS=OFF -DZANTHOR_BENCH=OFF
        cmake --build build-deb -j "$(nproc)"
        cpack --config build-deb/CPackConfig.cmake -B build-deb >/dev/null
        ls build-deb/zanthor_*_"$(dpkg --print-architecture)".deb
        ;;
      arm64) setup_deb_arm64 ;;
      *)
        echo "setup: ./setup.sh deb builds the package for this machine, ./setup.sh deb arm64" \
          "for 64-bit ARM; there is no \"$2\"" >&2
        exit 2
        ;;
    esac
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
    echo "usage: $0 play|test|deb [arm64]|windows|web [PORT]" >&2
    exit 2
    ;;
esac
