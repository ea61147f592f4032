#!/usr/bin/env bash
# Builds the cross builds' smoke program (tools/cross/smoke), with the libraries under it.
#   tools/cross/build.sh windows   mingw-w64: SDL2, SDL2_ttf, FreeType, zlib from third_party/,
#                                  and cross_smoke.exe, in build-windows
#   tools/cross/build.sh web       emscripten: the same libraries, cross_smoke_node.js (Node.js)
#                                  and cross_smoke.html with cross_smoke_web.js, in build-web
#   tools/cross/build.sh native    Linux: cross_smoke against Debian's packages, in
#                                  build-cross-native, for the others to be compared with
# BUILD_WINDOWS, BUILD_WEB, BUILD_NATIVE name other folders; JOBS the number of jobs (nproc).
# tools/cross/run.sh runs what this builds.
set -euo pipefail
cd "$(dirname "$0")/../.."
JOBS=${JOBS:-$(nproc)}

need() {  # need PROGRAM PACKAGE
  command -v "$1" >/dev/null || {
    echo "cross build: no $1 here: install Debian's $2" >&2
    exit 1
  }
}

# build DIR CONFIGURE-COMMAND...: configures DIR (the first time, or again when asked) and
# builds it. The compilers' temporary files stay in the build folder.
build() {
  local dir=$1
  shift
  mkdir -p -- "$dir/tmp"
  export TMPDIR=$PWD/$dir/tmp
  "$@" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZANTHOR_WERROR=ON
  cmake --build "$dir" -j "$JOBS"
}

case "${1:-}" in
  windows)
    need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
    build "${BUILD_WINDOWS:-build-windows}" cmake -S . \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
    ;;
  web)
    need emcmake emscripten
    build "${BUILD_WEB:-build-web}" emcmake cmake -S .
    ;;
  native)
    build "${BUILD_NATIVE:-build-cross-native}" cmake -S tools/cross/smoke
    ;;
  *)
    echo "usage: $0 windows|web|native" >&2
    exit 2
    ;;
esac
