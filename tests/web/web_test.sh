#!/usr/bin/env bash
# The browser build held against the Linux build:
#   - Node.js: zanthor-headless.js plays the golden key scripts and long random games (the
#     soak's plans) in the very folder the Linux build played them in: the same exit status,
#     trace, record file and screenshots, byte for byte, and the same messages;
#   - headless Chromium (over tests/web/cdp.js), the page as a player meets it, served from
#     127.0.0.1 on a port the system picks (serve.py): on a desktop's screen (page_test.js), on
#     phones and tablets and with a gamepad (page_touch_test.js), installed and offline
#     (page_offline_test.js);
#   - Chromium in its own window on a virtual X screen with a window manager, where fullscreen
#     really resizes it (page_headed_test.js).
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

play_cases_alike "$NATIVE" Node.js Linux "$NODE" "$WEB/zanthor-headless.js"
echo "note: zanthor-headless.js played ${#CASES[@]} scripts in $PLAYED_MS ms"

# --- Node.js: what stands in place of a file the game reads ---------------------------------
# The cases of tests/faults_test.cpp on Linux, played by both programs in the same folder: a
# link, a dangling link, a FIFO or a folder where the record belongs (the record moves to the
# user's data folder, and what stood there is left as it was); a FIFO in place of a picture,
# the tune or a sound; a folder or a device as the key script, and a FIFO that streams it.
# Both end in time, with the same status, messages, trace and records (opened for reading, a
# FIFO nobody writes would hold the open up for good).
DATA_FILES=(vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid)
# put_in_the_way KIND PATH OTHER: a KIND where PATH is (OTHER: someone else's file)
put_in_the_way() {
  rm -rf "$2"
  case $1 in
    link) printf 'not yours to write' >"$3" && ln -s "$3" "$2" ;;
    dangling) ln -s "$3" "$2" ;;
    fifo) mkfifo "$2" ;;
    folder) mkdir "$2" ;;
  esac
}
# what_stands PATH: what stands there, in a word or two (a link's target, a file's bytes)
what_stands() {
  if [ -L "$1" ]; then
    echo "a link to $(readlink "$1")"
  elif [ -p "$1" ]; then
    echo "a FIFO"
  elif [ -d "$1" ]; then
    echo "a folder"
  elif [ -f "$1" ]; then
    echo "a file of $(od -An -tx1 -v "$1" | tr -d ' \n')"
  else
    echo "nothing"
  fi
}
# fault CASE SIDE FILE KIND INPUT PROGRAM...: plays the case with a KIND in place of FILE of
# the game's folder; INPUT is the key script (script: the case's own; fifo: the case's own,
# streamed through a FIFO; any other: that path); keeps what it did in CASE/SIDE.
fault() {
  local c=$1 side=$2 file=$3 kind=$4 input=$5
  shift 5
  local dir=$WORK/faults/$c
  local play=$dir/play writer=
  rm -rf "$play" "$dir/xdg" "$dir/other"
  mkdir -p "$play"
  for f in "${DATA_FILES[@]}"; do cp "$NATIVE/$f" "$play/"; done
  [ "$file" = - ] || put_in_the_way "$kind" "$play/$file" "$dir/other"
  [ "$file" = - ] || what_stands "$play/$file" >"$dir/before"
  case $input in
    script) input=$dir/script.keys ;;
    fifo)
      input=$dir/keys.fifo
      rm -f "$input"
      mkfifo "$input"
      timeout 60 sh -c 'cat "$1" >"$2"' sh "$dir/script.keys" "$input" &
      writer=$!
      ;;
  esac
  set +e
  XDG_DATA_HOME=$dir/xdg HOME=$dir timeout 60 "$@" --headless --folder "$play" --input "$input" \
    --trace "$play/trace.jsonl" >"$play/out.txt" 2>"$play/err.txt"
  echo $? >"$play/status"
  set -e
  if [ -n "$writer" ]; then
    kill "$writer" 2>/dev/null || true
    wait "$writer" 2>/dev/null || true
    rm -f "$input"
  fi
  {
    [ "$file" = - ] || echo "in place of $file: $(what_stands "$play/$file")"
    echo "someone else's file: $(what_stands "$dir/other")"
    [ "$file" = vorx.dat ] || echo "the record: $(what_stands "$play/vorx.dat")"
    echo "the user's record: $(what_stands "$dir/xdg/zanthor/vorx.dat")"
  } >"$play/state"
  [ "$file" = - ] || rm -rf "${play:?}/$file"
  for f in "${DATA_FILES[@]}"; do rm -f "$play/$f"; done
  rm -rf "${dir:?}/$side"
  mv "$play" "$dir/$side"
}
# CASE FILE KIND INPUT SCRIPT: the record's, then the files read at start and the scripts'
FAULTS=(
  "record-link vorx.dat link script 1 ctrl|200 left|1 ctrl|100"
  "record-dangling-link vorx.dat dangling script 1 ctrl|200 left|1 ctrl|100"
  "record-fifo vorx.dat fifo script 1 ctrl|200 left|1 ctrl|100"
  "record-folder vorx.dat folder script 1 ctrl|200 left|1 ctrl|100"
  "picture-fifo vorx.bmp fifo script 1 ctrl|30"
  "back-fifo back.bmp fifo script 1 ctrl|30"
  "tune-fifo bgm.mid fifo script 1 ctrl|30"
  "sound-fifo bomb.wav fifo script 1 ctrl|30"
  "script-folder - - @play 1 ctrl|10"
  "script-device - - /dev/zero 1 ctrl|10"
  "script-streamed - - fifo 1 ctrl|200 left|1 ctrl|100"
)
for line in "${FAULTS[@]}"; do
  read -r c file kind input script <<<"$line"
  dir=$WORK/faults/$c
  mkdir -p "$dir"
  tr '|' '\n' <<<"$script" >"$dir/script.keys"
  [ "$input" != @play ] || input=$dir/play
  fault "$c" native "$file" "$kind" "$input" "$NATIVE/zanthor"
  fault "$c" node "$file" "$kind" "$input" "$NODE" "$WEB/zanthor-headless.js"
  n=$dir/native
  w=$dir/node
  if [ "$(cat "$w/status")" = 124 ] || [ "$(cat "$n/status")" = 124 ]; then
    fail "$c: the game did not end in a minute (status $(cat "$n/status") on Linux, $(cat "$w/status") in Node.js)"
    continue
  fi
  ok=yes
  for f in status out.txt err.txt state; do
    cmp -s "$n/$f" "$w/$f" || {
      fail "$c: $f differs: $(diff "$n/$f" "$w/$f" | head -n 4 | tr '\n' ' ')"
      ok=no
    }
  done
  if [ -e "$n/trace.jsonl" ] || [ -e "$w/trace.jsonl" ]; then
    cmp -s "$n/trace.jsonl" "$w/trace.jsonl" || {
      fail "$c: the traces differ"
      ok=no
    }
  fi
  if [ "$file" != - ] && ! grep -qxF "in place of $file: $(cat "$dir/before")" "$w/state"; then
    fail "$c: what stood in place of $file changed: $(head -n 1 "$w/state")"
    ok=no
  fi
  [ "$ok" = no ] || pass "$c: Node.js ends as Linux does (status $(cat "$w/status"): $(head -c 120 "$w/err.txt" | head -n 1))"
done

# --- Node.js: two copies in one folder keep the higher high score -----------------------------
# A copy that read the record before another copy saved a high score keeps that score when it
# saves at its own end, as on Linux (every save reads the file again). The first copy's trace
# goes to a FIFO that is read up to its first line and then left: the copy waits there, its
# record read, while the second plays a game that ends with a high score (wrap_pass: 300);
# read on, it plays to its end and saves.
two_copies() { # two_copies SIDE PROGRAM...
  local side=$1
  shift
  local dir=$WORK/two-copies
  local play=$dir/play trace step waiting
  rm -rf "$play" "$dir/xdg"
  mkdir -p "$play"
  for f in "${DATA_FILES[@]}"; do cp "$NATIVE/$f" "$play/"; done
  printf '2000\n' >"$dir/idle.keys"
  rm -f "$dir/trace.fifo"
  mkfifo "$dir/trace.fifo"
  XDG_DATA_HOME=$dir/xdg HOME=$dir timeout 120 "$@" --headless --folder "$play" \
    --input "$dir/idle.keys" --trace "$dir/trace.fifo" 2>"$dir/$side-first.txt" &
  waiting=$!
  exec {trace}<"$dir/trace.fifo"
  IFS= read -r step <&"$trace" || true
  local game=$SOURCE/tests/fixtures/golden/wrap_pass.keys
  local args
  read -ra args <<<"$(sed -n 's/^# args: //p' "$game")"
  XDG_DATA_HOME=$dir/xdg HOME=$dir timeout 60 "$@" --headless --folder "$play" --input "$game" \
    "${args[@]}" >/dev/null 2>"$dir/$side-second.txt" || true
  od -An -tx1 "$play/vorx.dat" | tr -d ' \n' >"$dir/$side-between"
  cat <&"$trace" >/dev/null
  exec {trace}<&-
  set +e
  wait "$waiting"
  echo $? >"$dir/$side-status"
  set -e
  od -An -tx1 "$play/vorx.dat" | tr -d ' \n' >"$dir/$side-record"
  [ -n "$step" ] || echo "no first step" >>"$dir/$side-first.txt"
}
two_copies native "$NATIVE/zanthor"
two_copies node "$NODE" "$WEB/zanthor-headless.js"
d=$WORK/two-copies
for side in native node; do
  # The speed is the last saver's (0), the high score the higher (300 = 0x12c).
  if [ "$(cat "$d/$side-between")" != 000000002c010000 ] || [ "$(cat "$d/$side-status")" != 0 ] ||
    [ -s "$d/$side-first.txt" ] || [ -s "$d/$side-second.txt" ]; then
    fail "two copies ($side): the second left $(cat "$d/$side-between"), the first ended with status $(cat "$d/$side-status"): $(cat "$d/$side-first.txt" "$d/$side-second.txt" | head -c 300)"
  elif [ "$(cat "$d/$side-record")" != 000000002c010000 ]; then
    fail "two copies ($side): the copy that read the record before the other saved left $(cat "$d/$side-record"), not 000000002c010000"
  else
    pass "two copies ($side): the copy that read the record before the other saved keeps its high score"
  fi
done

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
# The replays' scripts, served beside the page under /work/ from a folder that holds nothing
# else (the browser's profile stays unserved): a golden script, and one the game refuses.
mkdir -p "$WORK/served"
cp "$SOURCE/tests/fixtures/golden/round_clear.keys" "$WORK/served/replay.keys"
printf '1 ctrl\n2 sideways\n' >"$WORK/served/bad.keys"
mkdir -p "$WORK/replay"
for f in vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid; do
  cp "$NATIVE/$f" "$WORK/replay/"
done
"$NATIVE/zanthor" --headless --folder "$WORK/replay" --input "$WORK/served/replay.keys" \
  --trace "$WORK/replay/trace.jsonl" >/dev/null 2>&1 || fail "the Linux build made no replay trace"

python3 "$SOURCE/tools/web/serve.py" --root "$WEB" --extra "$WORK/served" --port-file "$WORK/port" --quiet \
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
if start_xvfb "$WORK" 1280x1024; then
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
