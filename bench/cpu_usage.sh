#!/usr/bin/env bash
# The game's CPU use in a real window under Xvfb: 10 s of the title screen, then 10 s of
# a round at speed 0 (60 frames per second) played from a key script. Prints each as a
# share of one core (user + system time of the process over the wall time).
#   bench/cpu_usage.sh [BUILD_DIR]         (default: build)
#   SECONDS_MEASURED=30 ROUND=16 bench/cpu_usage.sh build
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
exe=$build/zanthor
measured=${SECONDS_MEASURED:-10}
round=${ROUND:-1}
[ -x "$exe" ] || { echo "cpu_usage: no $exe (build first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "cpu_usage: needs Xvfb (apt-get install xvfb)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-cpu.XXXXXX")
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/game" "$work/data"
for f in vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid; do
  [ -e "$build/$f" ] && cp "$build/$f" "$work/game/"
done
export XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# A display of our own.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() {  # user + system time of a process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# A round does not answer the window's close (nor SIGTERM) until it ends: after a grace
# period the game is killed.
stop_game() {
  kill "$game_pid" 2>/dev/null || true
  for _ in $(seq 40); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
}

# Starts the game with the given options, lets it settle for a second, then measures.
measure() {
  local name=$1
  shift
  "$exe" --folder "$work/game" "$@" >"$work/$name.out" 2>&1 &
  game_pid=$!
  sleep 1
  if ! kill -0 "$game_pid" 2>/dev/null; then
    echo "cpu_usage: the game ended at once ($name):" >&2
    cat "$work/$name.out" >&2
    exit 1
  fi
  local t0 c0 t1 c1
  t0=$(date +%s.%N)
  c0=$(cpu_ticks "$game_pid")
  sleep "$measured"
  c1=$(cpu_ticks "$game_pid") || { echo "cpu_usage: the game ended early ($name)" >&2; exit 1; }
  t1=$(date +%s.%N)
  local peak
  peak=$(awk '/^VmHWM/ { printf "%.1f MB", $2 / 1024 }' "/proc/$game_pid/status")
  threads=$(awk '/^Threads/ { print $2 }' "/proc/$game_pid/status")
  stop_game
  game_pid=
  awk -v c="$((c1 - c0))" -v hz="$ticks_per_second" -v t0="$t0" -v t1="$t1" -v n="$name" \
    -v peak="$peak" -v threads="$threads" \
    'BEGIN { printf "%-26s %5.1f%% of one core over %.1f s; peak memory %s, %d threads\n",
                    n, 100 * c / hz / (t1 - t0), t1 - t0, peak, threads }'
}

# The title: no script, nobody presses a key.
printf '\0\0\0\0\0\0\0\0' >"$work/game/vorx.dat"  # speed 0
measure "title"

# A round at speed 0: start, then circle and fire; a game over is followed by a new game.
: >"$work/round.txt"
for _ in $(seq 300); do
  printf '1 ctrl\n120 left ctrl\n120 up\n120 right ctrl\n120 down\n' >>"$work/round.txt"
done
printf '\0\0\0\0\0\0\0\0' >"$work/game/vorx.dat"
measure "round $round at speed 0" --input "$work/round.txt" --round "$round"
