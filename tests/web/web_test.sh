#!/usr/bin/env bash
# The browser build held against the Linux build:
#   - Node.js: zanthor-headless.js plays the golden key scripts and long random games (the
#     soak's plans) in the very folder the Linux build played them in: the same exit status,
#     trace, record file and screenshots, byte for byte, and the same messages;
#   - headless Chromium (page_test.js over tests/web/cdp.js): the page as a player meets it,
#     served from 127.0.0.1 on a port the system picks (serve.py).
# Usage: web_test.sh NATIVE_BUILD WEB_BUILD
# Everything goes into a folder of the temporary folder, removed at the end (KEEP=1 keeps it);
# the server and the browser are ended.
set -euo pipefail

NATIVE=$(cd "${1:?usage: web_test.sh NATIVE_BUILD WEB_BUILD}" && pwd)
WEB=$(cd "${2:?usage: web_test.sh NATIVE_BUILD WEB_BUILD}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$(cd "$HERE/../.." && pwd)
NODE=${NODE:-node}
for need in "$NATIVE/zanthor" "$NATIVE/zanthor_soak" "$WEB/zanthor-headless.js" \
  "$WEB/zanthor.js" "$WEB/zanthor.data" "$WEB/index.html"; do
  [ -e "$need" ] || {
    echo "FAIL: no $need"
    exit 1
  }
done
for tool in "$NODE" python3 chromium cmp cmake Xvfb openbox; do
  command -v "$tool" >/dev/null || {
    echo "FAIL: $tool is not installed"
    exit 1
  }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-web.XXXXXX")
SERVER_PID=
WM_PID=
cleanup() {
  [ -z "$SERVER_PID" ] || kill "$SERVER_PID" 2>/dev/null || true
  [ -z "$WM_PID" ] || kill "$WM_PID" 2>/dev/null || true
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

. "$SOURCE/tests/e2e/checks.sh"
. "$SOURCE/tests/e2e/xvfb.sh"

# --- Node.js: the same game as Linux's ------------------------------------------------------
# The golden key scripts, and long random games.
add_golden_cases "$SOURCE"
add_random_cases "$NATIVE/zanthor_soak" 300000 17 2 48 101 130

# play CASE SIDE PROGRAM...: plays the case in CASE/play (the same folder for both sides, so
# that the folder is spelled alike wherever a trace or a message names it), and keeps what
# it wrote in CASE/SIDE.
play() {
  local c=$1 side=$2
  shift 2
  local dir=$WORK/cases/$c
  rm -rf "$dir/play"
  mkdir -p "$dir/play"
  for f in vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid; do
    cp "$NATIVE/$f" "$dir/play/"
  done
  [ ! -e "$dir/record" ] || cp "$dir/record" "$dir/play/vorx.dat"
  local args
  mapfile -t args <"$dir/args"
  for s in $(cat "$dir/shots"); do args+=(--screenshot "$s:$dir/play/$s.png"); done
  set +e
  "$@" --headless --folder "$dir/play" --input "$dir/script.keys" \
    --trace "$dir/play/trace.jsonl" "${args[@]}" >"$dir/play/out.txt" 2>"$dir/play/err.txt"
  echo $? >"$dir/play/status"
  set -e
  for f in vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid; do
    rm -f "$dir/play/$f"
  done
  mv "$dir/play" "$dir/$side"
}

node_ms=0
for c in "${CASES[@]}"; do
  dir=$WORK/cases/$c
  if [ ! -s "$dir/shots" ]; then
    # A screenshot halfway through the game.
    play "$c" measure "$NATIVE/zanthor"
    steps=$(wc -l <"$dir/measure/trace.jsonl")
    echo $((steps / 2 > 0 ? steps / 2 : 1)) >"$dir/shots"
    rm -rf "$dir/measure"
  fi
  play "$c" native "$NATIVE/zanthor"
  started=$(now_ms)
  play "$c" node "$NODE" "$WEB/zanthor-headless.js"
  node_ms=$((node_ms + $(now_ms) - started))
  n=$dir/native
  w=$dir/node
  steps=$(wc -l <"$n/trace.jsonl")
  if [ "$(cat "$n/status")" != "$(cat "$w/status")" ]; then
    fail "$c: exit status $(cat "$w/status") in Node.js, $(cat "$n/status") on Linux ($(head -c 300 "$w/err.txt"))"
    continue
  fi
  if ! cmp -s "$n/trace.jsonl" "$w/trace.jsonl"; then
    first=$(cmp "$n/trace.jsonl" "$w/trace.jsonl" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
    fail "$c: the traces differ first at step ${first:-?} of $steps"
    continue
  fi
  if ! cmp -s "$n/vorx.dat" "$w/vorx.dat"; then
    fail "$c: the record files differ ($(od -An -tx1 "$n/vorx.dat") / $(od -An -tx1 "$w/vorx.dat"))"
    continue
  fi
  ok=yes
  for s in $(cat "$dir/shots"); do
    cmp -s "$n/$s.png" "$w/$s.png" || {
      fail "$c: the screenshot after step $s differs"
      ok=no
    }
  done
  for f in out.txt err.txt; do
    cmp -s "$n/$f" "$w/$f" || {
      fail "$c: the messages ($f) differ: $(diff "$n/$f" "$w/$f" | head -n 4 | tr '\n' ' ')"
      ok=no
    }
  done
  [ "$ok" = no ] || pass "$c: Node.js plays its $steps steps as Linux does (trace, record, $(wc -w <"$dir/shots") screenshots, messages)"
done
echo "note: zanthor-headless.js played ${#CASES[@]} scripts in $node_ms ms"

# --- Chromium: the page ---------------------------------------------------------------------
# The first title screenshot on Linux, for the page's own to be held against.
mkdir -p "$WORK/title"
for f in vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid; do
  cp "$NATIVE/$f" "$WORK/title/"
done
printf '5\n' >"$WORK/title/title.keys"
"$NATIVE/zanthor" --headless --folder "$WORK/title" --input "$WORK/title/title.keys" \
  --screenshot "1:$WORK/title/title.png" >/dev/null 2>&1 ||
  fail "the Linux build made no title screenshot"
# The replay's script, served beside the page (a copy in the served folder's own "tests"
# folder would be left behind; the server serves this one under /work/).
cp "$SOURCE/tests/fixtures/golden/round_clear.keys" "$WORK/replay.keys"
printf '1 ctrl\n2 sideways\n' >"$WORK/bad.keys"
mkdir -p "$WORK/replay"
for f in vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid; do
  cp "$NATIVE/$f" "$WORK/replay/"
done
"$NATIVE/zanthor" --headless --folder "$WORK/replay" --input "$WORK/replay.keys" \
  --trace "$WORK/replay/trace.jsonl" >/dev/null 2>&1 || fail "the Linux build made no replay trace"

python3 "$SOURCE/tools/web/serve.py" --root "$WEB" --extra "$WORK" --port-file "$WORK/port" --quiet \
  >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/port" ] && break
  sleep 0.1
done
[ -s "$WORK/port" ] || {
  fail "the page server did not start: $(cat "$WORK/server.log")"
  exit 1
}
set +e
"$NODE" "$HERE/page_test.js" --url "http://127.0.0.1:$(cat "$WORK/port")/" \
  --work "$WORK" --native "$NATIVE/zanthor" --data "$NATIVE" --title "$WORK/title/title.png" \
  --replay-trace "$WORK/replay/trace.jsonl" --replay-folder "$WORK/replay"
status=$?
"$NODE" "$HERE/page_touch_test.js" --url "http://127.0.0.1:$(cat "$WORK/port")/" \
  --work "$WORK" --native "$NATIVE/zanthor" --data "$NATIVE" --title "$WORK/title/title.png" || status=1
"$NODE" "$HERE/page_offline_test.js" --web "$WEB" --source "$SOURCE" --work "$WORK" || status=1
# In Chromium's own window on a virtual X screen, with a window manager: fullscreen and the
# window system's resizes for real.
if start_xvfb "$WORK"; then
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  sleep 0.5
  "$NODE" "$HERE/page_headed_test.js" --url "http://127.0.0.1:$(cat "$WORK/port")/" \
    --work "$WORK" --native "$NATIVE/zanthor" --data "$NATIVE" --title "$WORK/title/title.png" \
    --screen 1280x1024 || status=1
else
  fail "no virtual X server for the page in a real window"
  status=1
fi
set -e
[ "$status" = 0 ] || FAILED=1

[ "$FAILED" = 0 ] && echo "web: all passed" || echo "web: FAILED"
exit "$FAILED"
