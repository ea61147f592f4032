#!/usr/bin/env bash
# How fast the game starts and quits in a real window, timed from outside the process by
# bench/x11_probe on a virtual X server of our own (no window manager). For each sound
# setting, RUNS runs of:
#   exec -> its window created, exec -> mapped, exec -> the first title frame on the screen;
#   Esc (pressed through XTest once the title shows) -> the record file written (inotify),
#   -> the window gone from the screen, -> the process ended;
# and the same for Debian's kobodl (Kobo Deluxe) as a yardstick: exec -> mapped, and the
# close button (WM_DELETE_WINDOW, 3 s after the map, when its loading is done) -> window gone, -> process ended.
#   bench/start_quit.sh [BUILD_DIR]                    (default: build)
#   RUNS=9 bench/start_quit.sh build
#   AUDIO="dummy" KOBO=0 VERBOSE=1 bench/start_quit.sh  (every run's events and figures)
#   QUIT=close bench/start_quit.sh                     (the close button instead of Esc)
# AUDIO lists SDL_AUDIODRIVER values; "default" leaves it unset (SDL's own choice), and
# "pulse" is SDL's PulseAudio driver on a PulseAudio server of our own with a null sink (as
# on a desktop, without its sound card): AUDIO="dummy default pulse".
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
. "$(dirname "$0")/probe_lib.sh"
runs=${RUNS:-5}
audio=${AUDIO:-dummy default}
quit=${QUIT:-esc}
kobo=${KOBO:-1}
verbose=()
[ -n "${VERBOSE:-}" ] && verbose=(--verbose)
case " $audio " in *" pulse "*) start_pulse || exit 1 ;; esac

# one NAME FILE PROBE_ARGS... -- PROGRAM...: one run; its figures go to FILE.
one() {
  local name=$1 file=$2
  shift 2
  local out
  if ! out=$("$PROBE" "${verbose[@]}" --output "$WORK/$name.out" "$@"); then
    echo "start_quit: a run of $name failed:" >&2
    echo "$out" >&2
    tail -n 5 "$WORK/$name.out" >&2
    exit 1
  fi
  if [ -n "${VERBOSE:-}" ]; then echo "$out" | sed "s/^/  $name: /"; fi
  echo "$out" >>"$file"
}

for a in $audio; do
  for _ in $(seq "$runs"); do
    folder=$(game_folder "game-$a")
    unset SDL_AUDIODRIVER
    # shellcheck disable=SC2046 # the options split into words
    one "zanthor-$a" "$WORK/zanthor-$a.figures" $(audio_env "$a") --title --quit "$quit" \
      --watch "$folder/vorx.dat" -- "$GAME" --folder "$folder"
  done
done
if [ "$kobo" = 1 ] && [ -x /usr/games/kobodl ]; then
  for a in $audio; do
    for _ in $(seq "$runs"); do
      # shellcheck disable=SC2046
      one "kobo-$a" "$WORK/kobo-$a.figures" $(audio_env "$a" sdl1) --name Kobo --quit close \
        --settle 3000 -- /usr/games/kobodl
    done
  done
fi

echo "exec is the fork's exec of the program; quit_* count from the Esc (or close) request."
for a in $audio; do
  summary "zanthor, sound $a, quit by $quit:" "$WORK/zanthor-$a.figures" \
    created mapped title quit_record quit_record_closed quit_gone quit_exit readback_ms
done
if [ "$kobo" = 1 ] && [ -x /usr/games/kobodl ]; then
  for a in $audio; do
    summary "kobodl, sound $a, quit by the close button:" "$WORK/kobo-$a.figures" \
      created mapped quit_gone quit_exit
  done
elif [ "$kobo" = 1 ]; then
  echo "kobodl: not installed (apt-get install kobodeluxe)"
fi
