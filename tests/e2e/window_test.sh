#!/usr/bin/env bash
# The game in a real window, on a virtual X server of its own (no window manager):
#   - the title shows its text on a black playfield; Ctrl starts a round on its background;
#     F12 saves a picture; Esc saves and quits with status 0 and an 8-byte record;
#   - frames are presented 1/60 s apart; under a virtual server (whose OpenGL is drawn by
#     the processor) the window draws in software, and the title is the same picture
#     through SDL's OpenGL renderer and at twice the size;
#   - the speed box takes typed digits (and only digits), and Esc ends the long get-ready
#     pause they make at once; so does the close button, on the title and in the pause;
#   - a replayed key script records itself unchanged, and its record plays headless to the
#     same trace as the script; a live session's record replays to the same record.
# Usage: window_test.sh BUILD_FOLDER   (exit 77: skipped, the tools are missing)
set -euo pipefail

BUILD=$(cd "${1:?usage: window_test.sh BUILD_FOLDER}" && pwd)
GAME=$BUILD/zanthor
for tool in Xvfb xdotool import convert identify; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

. "$(dirname "$0")/xvfb.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-window.XXXXXX")
GAME_PID=
cleanup() {
  local status=$?
  # A run cut short: say whether the X server went away under us.
  [ "$status" = 0 ] || xvfb_gone "$WORK" || true
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

. "$(dirname "$0")/checks.sh"

# --- a display of our own ---------------------------------------------------------------
if ! start_xvfb "$WORK" || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "FAIL: no virtual X server could be started"
  xvfb_gone "$WORK" || true
  exit 1
fi

# No sound device. The window picks its own way of drawing.
export SDL_AUDIODRIVER=dummy
unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION
export XDG_PICTURES_DIR="$WORK/pictures"
mkdir -p "$XDG_PICTURES_DIR"

# A folder with the game's data files and nothing else.
new_folder() {
  local dir="$WORK/$1"
  mkdir -p "$dir"
  cp "$BUILD"/*.bmp "$dir"/
  cp "$BUILD"/*.wav "$BUILD"/*.mid "$dir"/ 2>/dev/null || true
  echo "$dir"
}

# start_game FOLDER [ARGS...]: starts the game and waits for its window (WID).
start_game() {
  local dir=$1
  shift
  "$GAME" --folder "$dir" "$@" >"$dir/out.txt" 2>&1 &
  GAME_PID=$!
  if ! find_window 10; then
    fail "no window appeared ($(cat "$dir/out.txt"))"
    return 1
  fi
  xdotool windowfocus "$WID"
  sleep 0.3
}

tap() { # tap KEY: held briefly, as a quick player would
  xdotool keydown "$1"
  sleep 0.05
  xdotool keyup "$1"
}

shot() { import -window "$WID" "$1"; }
# gray_stat FILE W H X Y mean|maxima
gray_stat() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace gray -format "%[fx:$6]" info:
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# differing A B: how many pixels of the two pictures differ (all of them when the sizes do).
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# without_box FILE: the picture with the speed box blacked out (its border and caret are
# the live window's); prints the new file's name.
without_box() {
  convert "$1" -fill black -draw "rectangle 0,168 56,185" "$1.nobox.png"
  echo "$1.nobox.png"
}
# shot_until FILE SECONDS W H X Y LIMIT: screenshots until the region's mean brightness
# exceeds LIMIT (or the time is up); the last mean is in MEAN.
MEAN=
shot_until() {
  local deadline=$(($(now_ms) + $2 * 1000))
  while :; do
    shot "$1"
    MEAN=$(gray_stat "$1" "$3" "$4" "$5" "$6" mean)
    above "$MEAN" "$7" && return 0
    [ "$(now_ms)" -gt "$deadline" ] && return 1
    sleep 0.1
  done
}

record_ok() { # record_ok DIR: exit status 0 and an 8-byte record
  local size
  size=$(stat -c %s "$1/vorx.dat" 2>/dev/null || echo missing)
  [ "$STATUS" = 0 ] && [ "$size" = 8 ]
}

have_close=no
close_window() { "$WORK/wm-close" "$WID"; }
# A window asked to close as a window manager would (xdotool of this age cannot).
if command -v cc >/dev/null && [ -e /usr/include/X11/Xlib.h ]; then
  cc -o "$WORK/wm-close" "$(dirname "$0")/wm_close.c" -lX11 2>/dev/null && have_close=yes
fi

# --- title, round, F12, Esc, pacing ---------------------------------------------------------
dir=$(new_folder play)
export ZANTHOR_PRESENT_LOG="$dir/present.log"
started=no
start_game "$dir" && started=yes
unset ZANTHOR_PRESENT_LOG
if [ "$started" = yes ]; then
  shot_until "$WORK/title.png" 5 409 57 88 64 0.02 && pass "the title shows" ||
    fail "no title text (mean $MEAN)"
  size=$(identify -format "%wx%h" "$WORK/title.png")
  [ "$size" = 626x448 ] && pass "the window holds its content exactly, 626 x 448" ||
    fail "the window is $size"
  p=$(gray_stat "$WORK/title.png" 560 280 60 168 maxima)
  [ "$p" = 0 ] && pass "the title's playfield is black" || fail "title playfield not black ($p)"
  l=$(gray_stat "$WORK/title.png" 48 40 0 0 mean)
  above "$l" 0.02 && pass "the panel shows" || fail "no panel text (mean $l)"

  tap F12
  for _ in $(seq 30); do
    grep -q "screenshot saved" "$dir/out.txt" && break
    sleep 0.1
  done
  pic=$(ls "$XDG_PICTURES_DIR"/zanthor-*.png 2>/dev/null | head -1)
  if [ -n "$pic" ] && [ "$(identify -format "%wx%h" "$pic")" = 626x448 ] &&
    grep -q "screenshot saved to $pic" "$dir/out.txt"; then
    pass "F12 saved $(basename "$pic")"
    # The same but for the speed box's border, which shows only in the window.
    d=$(differing "$(without_box "$pic")" "$(without_box "$WORK/title.png")")
    [ "$d" = 0 ] && pass "F12's picture is the window's" || fail "F12's picture differs ($d pixels)"
  else
    fail "F12 saved no picture ($(cat "$dir/out.txt"))"
  fi

  # Without a window manager fullscreen is refused: the picture still fits the window as it
  # really is, and F11 toggles back.
  tap F11
  sleep 0.5
  shot "$WORK/f11.png"
  tap F11
  sleep 0.5
  shot "$WORK/f11-back.png"
  d1=$(differing "$WORK/f11.png" "$WORK/title.png")
  d2=$(differing "$WORK/f11-back.png" "$WORK/title.png")
  [ "$d1" = 0 ] && [ "$d2" = 0 ] && pass "F11 refused: the picture fits the window, and F11 toggles back" ||
    fail "F11 without a window manager: $d1 and $d2 pixels differ from the title"

  tap ctrl
  shot_until "$WORK/round.png" 5 576 448 50 0 0.03 && pass "Ctrl starts a round on its background" ||
    fail "no round (mean $MEAN)"
  xdotool keydown Left
  sleep 0.4
  xdotool keyup Left
  sleep 2.5 # frames to measure
  tap Escape
  wait_exit 5
  record_ok "$dir" && pass "Esc saves and quits" ||
    fail "Esc: status $STATUS, $(stat -c %s "$dir/vorx.dat" 2>/dev/null) bytes"

  drawing=$(sed -n 's/^# drawing: //p' "$dir/present.log" | head -1)
  case "$drawing" in
    software*) pass "drawn in $drawing" ;;
    *) fail "under a virtual server the window draws with: $drawing" ;;
  esac
  # The round's frames: the last 150 presents.
  if grep -q '^[0-9]' "$dir/present.log"; then
    # No frame comes sooner than 1/60 s after the last (two stamps may jitter below it). How
    # steady the frames are is the benchmark's to say (bench/window_cpu.sh): a busy machine
    # makes some late.
    grep -v '^#' "$dir/present.log" | tail -n 151 | awk 'NR > 1 { print $1 - p } { p = $1 }' |
      sort -n >"$WORK/intervals.txt"
    n=$(wc -l <"$WORK/intervals.txt")
    low=$(awk '$1 < 16.5 { k++ } END { print k + 0 }' "$WORK/intervals.txt")
    if [ "$n" -ge 100 ] && [ "$low" -le 2 ]; then
      pass "no frame sooner than 1/60 s after the last ($low of $n below 16.5 ms)"
    else
      fail "pacing: $n frames, $low sooner than 16.5 ms"
    fi
  else
    fail "no presents logged"
  fi
fi

# --- the same title however it is drawn -------------------------------------------------------
if [ -s "$WORK/title.png" ]; then
  dir=$(new_folder opengl)
  export SDL_RENDER_DRIVER=opengl ZANTHOR_PRESENT_LOG="$dir/present.log"
  started=no
  start_game "$dir" && started=yes
  unset SDL_RENDER_DRIVER ZANTHOR_PRESENT_LOG
  if [ "$started" = yes ]; then
    if grep -q '^# drawing: renderer opengl' "$dir/present.log"; then
      shot_until "$WORK/title-gl.png" 5 409 57 88 64 0.02 || true
      d=$(differing "$WORK/title-gl.png" "$WORK/title.png")
      [ "$d" = 0 ] && pass "SDL's OpenGL renderer draws the same title" ||
        fail "the title through OpenGL differs ($d pixels)"
    else
      echo "skipped: no OpenGL renderer ($(head -1 "$dir/present.log"))"
    fi
    tap Escape
    wait_exit 5
  fi

  dir=$(new_folder twice)
  if start_game "$dir"; then
    xdotool windowmove "$WID" 0 0 windowsize "$WID" 1252 896
    deadline=$(($(now_ms) + 5000))
    while shot "$WORK/title-2x.png" && [ "$(identify -format "%wx%h" "$WORK/title-2x.png")" != 1252x896 ] &&
      [ "$(now_ms)" -lt "$deadline" ]; do sleep 0.1; done
    sleep 0.3
    shot "$WORK/title-2x.png"
    convert "$WORK/title-2x.png" -sample 50% "$WORK/title-2x-half.png"
    d=$(differing "$WORK/title-2x-half.png" "$WORK/title.png")
    [ "$d" = 0 ] && pass "the title at twice the size is the same, pixel for pixel" ||
      fail "the title at twice the size differs ($d pixels, $(identify -format "%wx%h" "$WORK/title-2x.png"))"
    tap Escape
    wait_exit 5
  fi
fi

# --- the close button on the title --------------------------------------------------------
if [ "$have_close" = yes ]; then
  dir=$(new_folder close-title)
  if start_game "$dir"; then
    close_window
    wait_exit 3
    record_ok "$dir" && pass "the close button on the title saves and quits" ||
      fail "close on the title: status $STATUS"
  fi
else
  echo "skipped: the close button (no C compiler with Xlib to send WM_DELETE_WINDOW)"
fi

# --- the speed box, and Esc in a long get-ready pause ----------------------------------------
dir=$(new_folder pause-esc)
if start_game "$dir"; then
  xdotool mousemove --window "$WID" 40 177 click 1
  sleep 0.1
  xdotool key End BackSpace BackSpace BackSpace
  xdotool type --delay 30 "5x-0"
  sleep 0.3
  tap ctrl # speed 50: a pause of 10 s before the round
  # The speed box leaves when the round is set up; the prompt stays, on a black playfield.
  deadline=$(($(now_ms) + 5000))
  while shot "$WORK/pause.png" && [ "$(gray_stat "$WORK/pause.png" 57 18 0 168 maxima)" != 0 ] &&
    [ "$(now_ms)" -lt "$deadline" ]; do sleep 0.1; done
  sleep 0.3
  shot "$WORK/pause.png"
  box=$(gray_stat "$WORK/pause.png" 57 18 0 168 maxima)
  prompt=$(gray_stat "$WORK/pause.png" 241 16 168 120 mean)
  field=$(gray_stat "$WORK/pause.png" 560 280 60 168 maxima)
  if [ "$box" = 0 ] && above "$prompt" 0.02 && [ "$field" = 0 ]; then
    pass "the get-ready pause shows its prompt"
  else
    fail "no get-ready pause (speed box $box, prompt $prompt, playfield $field)"
  fi
  start=$(now_ms)
  tap Escape
  wait_exit 5
  took=$(($(now_ms) - start))
  speed=$(od -An -tu4 -N4 "$dir/vorx.dat" 2>/dev/null | tr -d ' ')
  if record_ok "$dir" && [ "$took" -lt 1000 ] && [ "$speed" = 50 ]; then
    pass "typed speed 50 kept; Esc ends the pause in $took ms"
  else
    fail "pause and Esc: status $STATUS after $took ms, speed saved '$speed'"
  fi
fi

if [ "$have_close" = yes ]; then
  dir=$(new_folder pause-close)
  printf '\x32\0\0\0\0\0\0\0' >"$dir/vorx.dat" # speed 50
  if start_game "$dir"; then
    tap ctrl
    sleep 0.8
    start=$(now_ms)
    close_window
    wait_exit 5
    took=$(($(now_ms) - start))
    record_ok "$dir" && [ "$took" -lt 1000 ] &&
      pass "the close button ends the pause in $took ms" ||
      fail "close in the pause: status $STATUS after $took ms"
  fi
fi

# --- record and replay --------------------------------------------------------------------------
headless() { # headless NAME SCRIPT: its trace in $WORK/NAME.jsonl, from a fresh folder
  local d  # of one name: the trace names the folder in the music's open command
  rm -rf "$WORK/headless"
  d=$(new_folder headless)
  "$GAME" --headless --folder "$d" --input "$2" --trace "$WORK/$1.jsonl"
}
steps_of() { awk '!/^#/ && NF { n += $1 } END { print n + 0 }' "$1"; }

cat >"$WORK/script.txt" <<'EOF'
3
1 left
1 ctrl
40 left up
1 ctrl
30 up right
20 ctrl down
5 left right up down
60
EOF
dir=$(new_folder replay)
if start_game "$dir" --input "$WORK/script.txt" --record "$WORK/replayed.txt"; then
  wait_exit 15
  [ "$STATUS" = 0 ] && pass "a replay plays to its end" || fail "replay: status $STATUS"
  headless script "$WORK/script.txt"
  headless replayed "$WORK/replayed.txt"
  if cmp -s "$WORK/script.jsonl" "$WORK/replayed.jsonl"; then
    pass "the replay's record plays headless as the script does ($(wc -l <"$WORK/script.jsonl") steps)"
  else
    fail "the record of a replay differs from its script: $(diff "$WORK/script.jsonl" "$WORK/replayed.jsonl" | head -c 300)"
  fi
fi

dir=$(new_folder live)
if start_game "$dir" --record "$WORK/live.txt"; then
  tap ctrl
  sleep 0.3
  xdotool keydown Left
  sleep 0.4
  tap ctrl
  xdotool keyup Left
  xdotool keydown Up
  sleep 0.3
  xdotool keyup Up
  tap Escape
  wait_exit 5
  if [ "$STATUS" = 0 ] && grep -q "ctrl" "$WORK/live.txt" && grep -q "left" "$WORK/live.txt" &&
    tail -1 "$WORK/live.txt" | grep -q "esc"; then
    pass "a live session is recorded ($(steps_of "$WORK/live.txt") steps)"
  else
    fail "live record: status $STATUS, $(tr '\n' '|' <"$WORK/live.txt")"
  fi
  set +e
  headless live "$WORK/live.txt"
  hs=$?
  set -e
  lines=$(wc -l <"$WORK/live.jsonl")
  if [ "$hs" = 0 ] && [ "$lines" = "$(steps_of "$WORK/live.txt")" ] &&
    tail -1 "$WORK/live.jsonl" | grep -q '"kind":"quit"' &&
    grep -q '"KeyLeft":1' "$WORK/live.jsonl"; then
    pass "the live record plays headless to its quit at step $lines"
  else
    fail "the live record headless: status $hs, $lines lines"
  fi
  dir=$(new_folder live-replay)
  if start_game "$dir" --input "$WORK/live.txt" --record "$WORK/live-again.txt"; then
    wait_exit 15
    if [ "$STATUS" = 0 ] && cmp -s "$WORK/live.txt" "$WORK/live-again.txt"; then
      pass "the live record replays in a window to the same record"
    else
      fail "live replay: status $STATUS, $(diff "$WORK/live.txt" "$WORK/live-again.txt" | head -c 300)"
    fi
  fi
fi

exit "$FAILED"
