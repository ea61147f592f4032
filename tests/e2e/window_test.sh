#!/usr/bin/env bash
# The game in a real window, on a virtual X server of its own (no window manager):
#   - the title shows its text on a black playfield; Ctrl starts a round on its background;
#     F12 saves a picture; F11 fills the screen (with no window manager to do it) and gives
#     the window back; Esc saves and quits with status 0 and an 8-byte record;
#   - frames are presented 1/60 s apart; under a virtual server (whose OpenGL is drawn by
#     the processor) the window draws in software, and the title is the same picture
#     through SDL's OpenGL renderer and at twice the size;
#   - the speed box takes typed digits (and only digits), and Esc ends the long get-ready
#     pause they make at once; so does the close button, on the title and in the pause;
#   - a replayed key script records itself unchanged, and its record plays headless to the
#     same trace as the script; a live session's record replays to the same record;
#   - SIGHUP, SIGINT, SIGQUIT and SIGTERM save the record and the key log as Esc does, and so
#     does the display killed under the game, each said in one line; a run-time error's box
#     ends with the game when a signal ends it, and a replay shows none.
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

  # Without a window manager nobody grants fullscreen: the window fills the screen itself,
  # the picture at the largest whole scale in the middle (twice, on 1280 x 1024), and F11
  # gives the window back its place and size.
  tap F11
  sleep 0.7
  shot "$WORK/f11.png"
  full=$(identify -format "%wx%h" "$WORK/f11.png")
  convert "$WORK/f11.png" -crop 1252x896+14+64 +repage -sample 50% "$WORK/f11-half.png"
  d1=$(differing "$WORK/f11-half.png" "$WORK/title.png")
  tap F11
  sleep 0.7
  shot "$WORK/f11-back.png"
  d2=$(differing "$WORK/f11-back.png" "$WORK/title.png")
  if [ "$full" = 1280x1024 ] && [ "$d1" = 0 ] && [ "$d2" = 0 ]; then
    pass "F11 without a window manager fills the screen at twice the size, and F11 gives the window back"
  else
    fail "F11 without a window manager: $full, $d1 pixels of the picture differ; back: $d2 differ"
  fi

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

# --- F12 for a player without a pictures folder ----------------------------------------------
# The pictures folder is made; where it cannot be, the picture goes to the user's data folder
# and the line says why. Never to the game's folder, which an installed game cannot write.
f12_into() { # f12_into NAME WHERE [SETUP]: F12 with a HOME of its own; the picture in WHERE
  local home=$WORK/$1-home where
  mkdir -p "$home"
  [ -z "${3:-}" ] || (cd "$home" && eval "$3")
  where=$home/$2
  dir=$(new_folder "$1")
  if HOME=$home XDG_DATA_HOME=$home/data XDG_PICTURES_DIR= XDG_CONFIG_HOME= start_game "$dir"; then
    sleep 0.5
    tap F12
    for _ in $(seq 30); do
      grep -q "screenshot saved" "$dir/out.txt" && break
      sleep 0.1
    done
    tap Escape
    wait_exit 5
    pic=$(ls "$where"/zanthor-*.png 2>/dev/null | head -1)
    if [ -n "$pic" ] && grep -q "screenshot saved to $pic" "$dir/out.txt" &&
      ! ls "$dir"/zanthor-*.png >/dev/null 2>&1; then
      pass "F12 $4: $(sed -n 's/^zanthor: screenshot saved to //p' "$dir/out.txt" | sed "s|$home|~|g")"
    else
      fail "F12 $4: nothing in $where ($(cat "$dir/out.txt"))"
    fi
  fi
}
f12_into no-pictures Pictures "" "without ~/Pictures makes it"
f12_into blocked-pictures data/zanthor "echo a file > Pictures" "where ~/Pictures cannot be made"
grep -q "the pictures folder .* cannot be made" "$dir/out.txt" ||
  fail "F12 into the data folder does not say why ($(cat "$dir/out.txt"))"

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

# --- the signals that end the game ---------------------------------------------------------------
# Each as the close button: the typed speed saved, the key log ended on its Esc, one line
# said; then the game ends as the signal ends a program (Ctrl+\ with the shell's status for
# it, without a core file).
type_speed() { # type_speed DIGITS: into the speed box, replacing what it held
  xdotool mousemove --window "$WID" 40 177 click 1
  sleep 0.1
  xdotool key End BackSpace BackSpace BackSpace
  xdotool type --delay 30 "$1"
  sleep 0.3
}
one_line() { # one_line FILE TEXT: the game said exactly one line, and it is TEXT
  [ "$(grep -c '^zanthor:' "$1")" = 1 ] && grep -qxF "zanthor: $2" "$1"
}
signal_case() { # signal_case SIGNAL NUMBER WHERE (title or round)
  local dir speed log
  dir=$(new_folder "signal-$1")
  log="$dir/keys.txt"
  start_game "$dir" --record "$log" || return 0
  type_speed 3
  if [ "$3" = round ]; then
    tap ctrl
    sleep 1.5
  fi
  kill -"$1" "$GAME_PID"
  wait_exit 5
  speed=$(od -An -tu4 -N4 "$dir/vorx.dat" 2>/dev/null | tr -d ' ')
  if [ "$STATUS" = $((128 + $2)) ] && [ "$speed" = 3 ] && [ "$(stat -c %s "$dir/vorx.dat")" = 8 ] &&
    tail -1 "$log" | grep -q esc && one_line "$dir/out.txt" "ended by SIG$1; saved as on Esc"; then
    pass "SIG$1 in the $3 saves the record and the key log, and ends as SIG$1 does"
  else
    fail "SIG$1 in the $3: status $STATUS, speed saved '$speed', log '$(tail -1 "$log")', said: $(tr '\n' '|' <"$dir/out.txt")"
  fi
}
signal_case HUP 1 title
signal_case INT 2 round
signal_case QUIT 3 title
signal_case TERM 15 round

# --- a run-time error in the window ----------------------------------------------------------------
# Its box waits for a click; a signal ends the game there too, the box with it. A replay has
# nobody to click: no box, the line and status 1.
dir=$(new_folder fatal)
rm "$dir/back.bmp"
if start_game "$dir"; then
  tap ctrl # the round's set-up needs the missing picture
  box=
  for _ in $(seq 50); do
    box=$(pgrep -P "$GAME_PID" | head -1) || true
    [ -n "$box" ] && break
    sleep 0.1
  done
  sleep 0.5
  start=$(now_ms)
  kill -TERM "$GAME_PID"
  wait_exit 5
  took=$(($(now_ms) - start))
  sleep 0.3
  # Ended: gone, or a zombie where nobody reaps orphans.
  box_state=$(ps -o stat= -p "$box" 2>/dev/null || true)
  if [ -n "$box" ] && [ "$STATUS" = 1 ] && [ "$took" -lt 1000 ] && [[ -z $box_state || $box_state == Z* ]] &&
    one_line "$dir/out.txt" "Cannot load picture: $dir/back.bmp: No such file or directory"; then
    pass "SIGTERM ends the game and its error box in $took ms"
  else
    fail "the error box and SIGTERM: box '$box' ($box_state), status $STATUS after $took ms, said: $(tr '\n' '|' <"$dir/out.txt")"
  fi
fi
printf '1 ctrl\n100\n' >"$WORK/fatal.txt"
"$GAME" --folder "$dir" --input "$WORK/fatal.txt" >"$dir/out.txt" 2>&1 &
GAME_PID=$!
wait_exit 5
if [ "$STATUS" = 1 ] && one_line "$dir/out.txt" "Cannot load picture: $dir/back.bmp: No such file or directory"; then
  pass "a replay's run-time error shows no box: the line and status 1"
else
  fail "a replay's run-time error: status $STATUS, said: $(tr '\n' '|' <"$dir/out.txt")"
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

# Space and Z fire as Ctrl does: Space starts a game on the title, Z fires in the round.
dir=$(new_folder fire-keys)
if start_game "$dir" --record "$WORK/fire-keys.txt"; then
  tap space
  sleep 0.8
  tap z
  sleep 0.3
  tap Escape
  wait_exit 5
  headless fire-keys "$WORK/fire-keys.txt"
  # Z's press: a frame with fire down after one without (Space's may last into the first).
  fired=$(grep '"kind":"frame"' "$WORK/fire-keys.jsonl" | sed -n 's/.*"KeyFire":\([01]\).*/\1/p' |
    awk 'prev == "0" && $1 == "1" { n++ } { prev = $1 } END { print n + 0 }')
  if [ "$STATUS" = 0 ] && grep -q '"GameStarted":1' "$WORK/fire-keys.jsonl" && [ "$fired" -ge 1 ]; then
    pass "Space starts a game and Z fires in it"
  else
    fail "Space and Z: status $STATUS, $(tr '\n' '|' <"$WORK/fire-keys.txt")"
  fi
fi

# --- the display lost under the game -------------------------------------------------------------
# A second server of its own, killed under the game: the typed speed and the key log saved as
# on Esc, one line of ours (none of Xlib's), status 1.
FIRST_XVFB=$XVFB_PID
FIRST_DISPLAY=$DISPLAY
mkdir -p "$WORK/lost"
if start_xvfb "$WORK/lost"; then
  LOST_XVFB=$XVFB_PID
  XVFB_PID=$FIRST_XVFB
  dir=$(new_folder lost-display)
  if start_game "$dir" --record "$dir/keys.txt"; then
    type_speed 4
    kill "$LOST_XVFB"
    wait_exit 5
    speed=$(od -An -tu4 -N4 "$dir/vorx.dat" 2>/dev/null | tr -d ' ')
    if [ "$STATUS" = 1 ] && [ "$speed" = 4 ] && tail -1 "$dir/keys.txt" | grep -q esc &&
      one_line "$dir/out.txt" "the display $DISPLAY went away; saved as on Esc"; then
      pass "the display lost under the game: saved as on Esc, one line, status 1"
    else
      fail "the display lost: status $STATUS, speed saved '$speed', log '$(tail -1 "$dir/keys.txt")', said: $(tr '\n' '|' <"$dir/out.txt")"
    fi
  fi
  kill "$LOST_XVFB" 2>/dev/null || true
else
  fail "no second virtual X server could be started"
fi
export DISPLAY=$FIRST_DISPLAY
XVFB_PID=$FIRST_XVFB

exit "$FAILED"
