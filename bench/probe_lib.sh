# shellcheck shell=bash
# Shared by bench/start_quit.sh, bench/latency.sh and bench/start_profile.sh: a scratch
# folder, a virtual X server of our own (tests/e2e/xvfb.sh, no window manager), a game
# folder with the build's files, and the medians of the probe's figures.
# Source it with BUILD set to the build folder (and SCREEN to the virtual screen's size,
# WIDTHxHEIGHT, for another than xvfb.sh's own); it sets WORK, PROBE, GAME.
PROBE=$BUILD/x11_probe
GAME=$BUILD/zanthor
[ -x "$GAME" ] || { echo "${0##*/}: no $GAME (build first)" >&2; exit 2; }
[ -x "$PROBE" ] || {
  echo "${0##*/}: no $PROBE (apt-get install libx11-dev libxtst-dev libxdamage-dev," \
    "then build again)" >&2
  exit 2
}
command -v Xvfb >/dev/null || { echo "${0##*/}: needs Xvfb (apt-get install xvfb)" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-probe.XXXXXX")
. "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/xvfb.sh"
cleanup() {
  [ -n "${PULSE_PID:-}" ] && kill "$PULSE_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $WORK" >&2 || rm -rf "$WORK"
}
trap cleanup EXIT
start_xvfb "$WORK" ${SCREEN:+"$SCREEN"} || { echo "${0##*/}: no virtual X server could be started" >&2; exit 1; }
# The game's record and the user's files stay in the scratch folder, and so do the sound
# libraries' run-time files (PulseAudio's client makes a folder in /tmp without one).
export XDG_DATA_HOME=$WORK/data HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_DATA_HOME" "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# game_folder NAME: a fresh folder with the build's pictures, sounds and tune, and a
# record of zeros (speed 0, no high score); prints its path.
game_folder() {
  local dir=$WORK/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$BUILD"/*.bmp "$BUILD"/*.wav "$BUILD"/*.mid "$dir"/
  printf '\0\0\0\0\0\0\0\0' >"$dir/vorx.dat"
  echo "$dir"
}

# summary TITLE FILE FIGURE...: the median, lowest and highest of each FIGURE over the runs
# in FILE (lines "NAME MS", as the probe prints them).
summary() {
  local title=$1 file=$2
  shift 2
  echo "$title"
  local name
  for name in "$@"; do
    awk -v n="$name" '$1 == n { print $2 }' "$file" | sort -g | awk -v n="$name" '
      { v[NR] = $1 }
      END {
        if (NR == 0) { printf "  %-20s (none)\n", n; exit }
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        unit = n ~ /^(presses|discarded|wrong_way)$/ ? "   " : " ms"
        printf "  %-22s median %8.2f%s   (lowest %.2f, highest %.2f; %d runs)\n", n, m, unit, v[1], v[NR], NR
      }'
  done
}

# start_pulse: a PulseAudio server of our own with a null sink (a desktop's sound server
# without a sound card), for the "pulse" sound setting; it ends with the scratch folder.
# Sets PULSE_SERVER_ENV, the probe's --env that sends a program there (only the programs
# given it use it: the "default" setting stays SDL's own choice).
PULSE_PID=
start_pulse() {
  command -v pulseaudio >/dev/null || {
    echo "${0##*/}: the pulse setting needs pulseaudio (apt-get install pulseaudio)" >&2
    return 1
  }
  mkdir -p "$WORK/pulse"
  local socket=$WORK/pulse/native
  HOME=$WORK/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=stderr --load="module-null-sink sink_name=probe" \
    --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
    >"$WORK/pulse/log" 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done
  [ -S "$socket" ] || { echo "${0##*/}: PulseAudio did not start" >&2; return 1; }
  PULSE_SERVER_ENV="--env PULSE_SERVER=unix:$socket"
}

# audio_env SETTING [SDL1]: the probe's --env for a sound setting: "default" leaves
# SDL_AUDIODRIVER unset, "pulse" is our own PulseAudio server (start_pulse first; SDL 1.2,
# kobodl's, calls its driver "pulse", SDL2 "pulseaudio"), anything else is the driver's name.
audio_env() {
  case $1 in
    default) ;;
    pulse)
      if [ -n "${2:-}" ]; then echo "$PULSE_SERVER_ENV --env SDL_AUDIODRIVER=pulse"; else
        echo "$PULSE_SERVER_ENV --env SDL_AUDIODRIVER=pulseaudio"
      fi
      ;;
    *) echo "--env SDL_AUDIODRIVER=$1" ;;
  esac
}
