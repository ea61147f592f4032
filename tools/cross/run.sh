#!/usr/bin/env bash
# Runs the smoke program of the cross builds (tools/cross/smoke) and compares what it prints.
#   tools/cross/run.sh native|windows|node|chromium   run one; its report on standard output
#   tools/cross/run.sh all                            run all four, compare each with native
# Build them first: tools/cross/build.sh native|windows|web. The build folders are
# build-cross-native, build-windows and build-web unless BUILD_NATIVE, BUILD_WINDOWS or
# BUILD_WEB say otherwise.
#
# Where each one runs: native and windows in a window on a virtual X server of their own
# (Xvfb), windows under Wine (wine64, a private WINEPREFIX in its build folder); node under
# Node.js, SDL's dummy video driver standing in for the canvas it has not; chromium as a page in
# headless Chromium, served by tools/cross/serve_page.py on 127.0.0.1. Each run works in
# <build>/cross-run/<name> and leaves its report there (report.txt, stderr.txt); it leaves no
# process behind.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD_NATIVE=${BUILD_NATIVE:-build-cross-native}
BUILD_WINDOWS=${BUILD_WINDOWS:-build-windows}
BUILD_WEB=${BUILD_WEB:-build-web}
# How long one run may take, the first Wine start (which makes its prefix) included.
RUN_TIMEOUT=${RUN_TIMEOUT:-180}

# The game's faces, as Debian's fonts-urw-base35, fonts-ipafont-mincho and
# fonts-ipafont-gothic install them; the file names are those smoke.cpp asks for.
FONT_FOLDERS=(/usr/share/fonts/opentype/urw-base35 /usr/share/fonts/opentype/ipafont-mincho
              /usr/share/fonts/opentype/ipafont-gothic)
FONT_FILES=(URWBookman-Light.otf URWBookman-Demi.otf ipamp.ttf ipagp.ttf)

source tests/e2e/xvfb.sh

die() {
  echo "cross run: $*" >&2
  exit 1
}

# What the runs started, ended on the way out whatever happens.
SERVER_PID=
BROWSER_PID=
WINE_PREFIX_STARTED=
cleanup() {
  if [ -n "$BROWSER_PID" ]; then
    # The browser first, so that it can shut down in order; then what is left of its own
    # process group (setsid).
    kill "$BROWSER_PID" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$BROWSER_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -- "-$BROWSER_PID" 2>/dev/null || true
    wait "$BROWSER_PID" 2>/dev/null || true
  fi
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  if [ -n "$WINE_PREFIX_STARTED" ]; then
    WINEPREFIX=$WINE_PREFIX_STARTED /usr/lib/wine/wineserver -k 2>/dev/null || true
    WINEPREFIX=$WINE_PREFIX_STARTED /usr/lib/wine/wineserver -w 2>/dev/null || true
    remove_wine_server_dir "$WINE_PREFIX_STARTED"
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  SERVER_PID= BROWSER_PID= WINE_PREFIX_STARTED= XVFB_PID=
}
trap cleanup EXIT

# The wine server keeps its socket in /tmp/wine-*/server-DEV-INODE, named after the prefix's
# device and inode (both in hex); gone with the server, it is of no more use.
remove_wine_server_dir() {
  local dev ino dir
  dev=$(stat -c %D "$1") || return 0
  ino=$(printf '%x' "$(stat -c %i "$1")") || return 0
  for dir in /tmp/wine-*/"server-$dev-$ino" /tmp/.wine-"$(id -u)"/"server-$dev-$ino"; do
    [ -d "$dir" ] || continue
    rm -rf -- "$dir"
    rmdir -- "$(dirname "$dir")" 2>/dev/null || true
  done
}

# own_home DIR: the environment that gives a program a home of its own in DIR/home, for
# Wine and Chromium write into the user's home (menu entries, crash reports, dconf caches).
own_home() {
  mkdir -p -- "$1/home"
  OWN_HOME=(HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_CACHE_HOME="$1/home/.cache"
            XDG_DATA_HOME="$1/home/.local/share")
}

# fresh_folder NAME BUILD: an empty <BUILD>/cross-run/NAME, printed.
fresh_folder() {
  local dir=$2/cross-run/$1
  rm -rf -- "$dir"
  mkdir -p -- "$dir"
  echo "$dir"
}

# finish NAME DIR STATUS: strips the line ends' carriage returns (Windows' console writes
# them), prints the report and says how the program ended.
finish() {
  local name=$1 dir=$2 status=$3
  tr -d '\r' <"$dir/stdout.raw" >"$dir/report.txt"
  rm -f -- "$dir/stdout.raw"
  cat "$dir/report.txt"
  if [ "$status" -ne 0 ]; then
    echo "cross run: $name ended with status $status; its standard error:" >&2
    sed 's/^/  /' "$dir/stderr.txt" >&2
    return 1
  fi
}

run_native() {
  local exe=$BUILD_NATIVE/cross_smoke dir status=0
  [ -x "$exe" ] || die "no $exe: run tools/cross/build.sh native first"
  dir=$(fresh_folder native "$BUILD_NATIVE")
  start_xvfb "$dir" || die "Xvfb did not start (see $dir/xvfb.log)"
  timeout "$RUN_TIMEOUT" "$exe" "${FONT_FOLDERS[@]}" >"$dir/stdout.raw" 2>"$dir/stderr.txt" ||
    status=$?
  cleanup
  finish native "$dir" "$status"
}

run_windows() {
  local exe=$BUILD_WINDOWS/tools/cross/smoke/cross_smoke.exe dir status=0 folder folders=()
  [ -f "$exe" ] || die "no $exe: run tools/cross/build.sh windows first"
  [ -x /usr/lib/wine/wine64 ] || die "no /usr/lib/wine/wine64: install Debian's wine64"
  dir=$(fresh_folder windows "$BUILD_WINDOWS")
  # Wine's drive Z: is the machine's root folder.
  for folder in "${FONT_FOLDERS[@]}"; do folders+=("Z:$folder"); done
  export WINEPREFIX=$ROOT/$BUILD_WINDOWS/wineprefix WINEDEBUG=-all
  # No menu entries or file types in the user's desktop, no .NET or HTML engine to install.
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
  mkdir -p -- "$WINEPREFIX"
  start_xvfb "$dir" || die "Xvfb did not start (see $dir/xvfb.log)"
  WINE_PREFIX_STARTED=$WINEPREFIX
  own_home "$dir"
  env "${OWN_HOME[@]}" timeout "$RUN_TIMEOUT" /usr/lib/wine/wine64 "$exe" "${folders[@]}" \
    >"$dir/stdout.raw" 2>"$dir/stderr.txt" || status=$?
  cleanup
  finish windows "$dir" "$status"
}

run_node() {
  local js=$BUILD_WEB/tools/cross/smoke/cross_smoke_node.js dir status=0
  [ -f "$js" ] || die "no $js: run tools/cross/build.sh web first"
  dir=$(fresh_folder node "$BUILD_WEB")
  timeout "$RUN_TIMEOUT" node "$js" --video-driver dummy "${FONT_FOLDERS[@]}" \
    >"$dir/stdout.raw" 2>"$dir/stderr.txt" || status=$?
  finish node "$dir" "$status"
}

# The page reports {status, stdout, stderr} as JSON; this prints one of its fields.
report_field() {
  python3 -c 'import json, sys; sys.stdout.write(json.load(open(sys.argv[1]))[sys.argv[2]])' "$@"
}

run_chromium() {
  local page=$BUILD_WEB/tools/cross/smoke dir status=0 port= query= name flags=()
  [ -f "$page/cross_smoke_web.js" ] || die "no $page/cross_smoke_web.js: run tools/cross/build.sh web first"
  command -v chromium >/dev/null || die "no chromium: install Debian's chromium"
  dir=$(fresh_folder chromium "$BUILD_WEB")
  python3 tools/cross/serve_page.py --root "$page" --fonts "${FONT_FOLDERS[@]}" \
    --port-file "$dir/port" --result "$dir/result.json" --log "$dir/server.log" \
    --timeout "$RUN_TIMEOUT" &
  SERVER_PID=$!
  for _ in $(seq 200); do
    [ -s "$dir/port" ] && break
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.05
  done
  read -r port <"$dir/port" 2>/dev/null || die "the page server did not start (see $dir/server.log)"
  for name in "${FONT_FILES[@]}"; do query+="${query:+&}font=$name"; done
  flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
         --disable-component-update --disable-sync --user-data-dir="$dir/profile")
  # Chromium's sandbox refuses to start as root; for anyone else it stays on.
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  own_home "$dir"
  env "${OWN_HOME[@]}" setsid chromium "${flags[@]}" \
    "http://127.0.0.1:$port/cross_smoke.html?$query" >"$dir/browser.log" 2>&1 &
  BROWSER_PID=$!
  # The server ends once the page has reported (or at its time-out); a browser that ends first
  # has failed.
  while kill -0 "$SERVER_PID" 2>/dev/null && kill -0 "$BROWSER_PID" 2>/dev/null; do
    sleep 0.1
  done
  if kill -0 "$SERVER_PID" 2>/dev/null; then
    status=1
  else
    wait "$SERVER_PID" || status=$?
    SERVER_PID=
  fi
  cleanup
  # A browser that did not get to remove its single-instance socket leaves it in a folder of
  # the temporary folder, which its profile links to.
  local socket
  socket=$(readlink "$dir/profile/SingletonSocket" 2>/dev/null) || socket=
  if [[ $socket == */org.chromium.Chromium.*/SingletonSocket ]]; then
    rm -rf -- "$(dirname "$socket")"
  fi
  rm -rf -- "$dir/profile" "$dir/home"
  if [ "$status" -ne 0 ] || [ ! -f "$dir/result.json" ]; then
    echo "cross run: chromium: no report from the page (the browser's log ends:)" >&2
    tail -n 20 "$dir/browser.log" | sed 's/^/  /' >&2
    return 1
  fi
  report_field "$dir/result.json" stdout >"$dir/stdout.raw"
  echo >>"$dir/stdout.raw"
  report_field "$dir/result.json" stderr >"$dir/stderr.txt"
  status=$(report_field "$dir/result.json" status)
  [[ $status =~ ^[0-9]+$ ]] || {
    echo "cross run: chromium: the program did not end normally: $status" >&2
    status=1
  }
  finish chromium "$dir" "$status"
}

run_one() {
  case "$1" in
    native) run_native ;;
    windows) run_windows ;;
    node) run_node ;;
    chromium) run_chromium ;;
    *) die "unknown target $1 (native, windows, node, chromium or all)" ;;
  esac
}

# Every target's report must equal the Linux build's line for line.
run_all() {
  local passed=0 failed=0 target expected=$BUILD_NATIVE/cross-run/native/report.txt
  if run_native >/dev/null; then
    echo "native: ran; $(grep -c '^glyph ' "$expected") glyphs, $(grep -c '^deflate ' "$expected") deflate lines"
    passed=$((passed + 1))
  else
    echo "native: FAILED"
    echo "0 passed, 1 failed"
    return 1
  fi
  for target in windows node chromium; do
    local report
    case $target in
      windows) report=$BUILD_WINDOWS/cross-run/windows/report.txt ;;
      *) report=$BUILD_WEB/cross-run/$target/report.txt ;;
    esac
    if ! run_one "$target" >/dev/null; then
      echo "$target: FAILED to run"
      failed=$((failed + 1))
    elif diff -u "$expected" "$report" >"$report.diff"; then
      echo "$target: the same as native"
      rm -f -- "$report.diff"
      passed=$((passed + 1))
    else
      echo "$target: DIFFERS from native:"
      sed 's/^/  /' "$report.diff"
      failed=$((failed + 1))
    fi
  done
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

case "${1:-}" in
  all) run_all ;;
  native | windows | node | chromium) run_one "$1" ;;
  *)
    echo "usage: $0 native|windows|node|chromium|all" >&2
    exit 2
    ;;
esac
