#!/usr/bin/env bash
# Where the game's start-up and quit time goes: the game runs under bench/x11_probe (as in
# bench/start_quit.sh) with bench/call_times preloaded, and the times of its calls into
# SDL, SDL_ttf, fontconfig and Xlib are laid on one time line with what the X server showed
# (window created, mapped, the title frame) and with the Esc, the record, the window's
# end and the process's end. Each line is the median over RUNS runs, in ms after exec.
#   bench/start_profile.sh [BUILD_DIR]                     (default: build)
#   RUNS=9 SDL_AUDIODRIVER= bench/start_profile.sh build   (SDL's own choice of sound)
#   SDL_AUDIODRIVER=pulse bench/start_profile.sh   (a PulseAudio server of our own, as in
#                                                  bench/start_quit.sh)
#   GAME_ENV="XCOMPOSEFILE=/dev/null" bench/start_profile.sh   (what a setting of the
#                                      game's environment changes; NAME=VALUE, spaces apart)
#   STRACE=1 bench/start_profile.sh   (also one run under strace -f -tt -T, kept as
#                                      strace.txt in a folder that is kept)
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
[ -e "$BUILD/libcall_times.so" ] || { echo "start_profile: no $BUILD/libcall_times.so" >&2; exit 2; }
[ -n "${STRACE:-}" ] && KEEP=1
. "$(dirname "$0")/probe_lib.sh"
runs=${RUNS:-5}
audio=${SDL_AUDIODRIVER-dummy}
unset SDL_AUDIODRIVER
extra=()
if [ "$audio" = pulse ]; then
  start_pulse || exit 1
  audio=pulseaudio
  # shellcheck disable=SC2206 # the option and its value
  extra=($PULSE_SERVER_ENV)
fi
for e in ${GAME_ENV:-}; do extra+=(--env "$e"); done

for run in $(seq "$runs"); do
  folder=$(game_folder game)
  calls=$WORK/calls-$run.txt
  out=$("$PROBE" --output "$WORK/game.out" --env "SDL_AUDIODRIVER=$audio" "${extra[@]}" \
    --env "LD_PRELOAD=$BUILD/libcall_times.so" --env "CALL_TIMES_LOG=$calls" \
    --title --quit esc --watch "$folder/vorx.dat" -- "$GAME" --folder "$folder") || {
    echo "start_profile: run $run failed: $out" >&2
    exit 1
  }
  # One time line: "LABEL START END" in ms after exec; the n-th call of a name is NAME#n.
  exec_ns=$(awk '$1 == "exec_clock_ns" { print $2 }' <<<"$out")
  quit=$(awk '$1 == "quit" { print $2 }' <<<"$out")
  {
    awk -v e="$exec_ns" '$1 == "tally" { next }
                         { n = $1 "#" (++seen[$1]); if (seen[$1] == 1) n = $1
                           printf "%s %.3f %.3f\n", n, ($2 - e) / 1e6, ($3 - e) / 1e6 }' "$calls"
    awk -v q="$quit" '
      $1 ~ /^(created|mapped|title|quit)$/ { printf "X:%s %s %s\n", $1, $2, $2 }
      $1 ~ /^quit_/ { printf "X:%s %.3f %.3f\n", $1, q + $2, q + $2 }' <<<"$out"
  } >"$WORK/line-$run.txt"
done

echo "SDL_AUDIODRIVER=${audio:-(unset)} ${GAME_ENV:-}; medians of $runs runs, ms after exec"
echo "(X: is what the X server showed or what the probe did; the rest are the game's calls)"
printf '%9s %9s %8s  %s\n' start end took what
cat "$WORK"/line-*.txt | awk '
  { s[$1] = s[$1] " " $2; e[$1] = e[$1] " " $3; if (!($1 in order)) order[$1] = ++n }
  function median(list,   v, k, i, j, t) {
    k = split(list, v, " ")
    for (i = 2; i <= k; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
  }
  END { for (name in order) { a = median(s[name]); b = median(e[name])
          printf "%9.2f %9.2f %8s  %s\n", a, b, (b - a >= 0.005 ? sprintf("%.2f", b - a) : ""), name } }' |
  sort -g -k1,1

# The Xlib calls counted: each a round trip to the X server or a look-up in its answers.
echo
echo "SDL's calls into Xlib (medians of $runs runs): before the title frame, and in all"
cat "$WORK"/calls-*.txt | awk '$1 == "tally" { print $2, $3, $4 / 1e6, $5, $6 / 1e6 }' | sort -k1,1 |
  awk '
  function median(list,   v, k, i, j, t) {
    k = split(list, v, " ")
    for (i = 2; i <= k; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
  }
  { a[$1] = a[$1] " " $2; b[$1] = b[$1] " " $3; c[$1] = c[$1] " " $4; d[$1] = d[$1] " " $5 }
  END { for (n in a) printf "  %-26s %5d calls %7.2f ms before the title; %5d calls %7.2f ms in all\n",
          n, median(a[n]), median(b[n]), median(c[n]), median(d[n]) }' | sort

if [ -n "${STRACE:-}" ]; then
  folder=$(game_folder strace)
  "$PROBE" --output "$WORK/strace.out" --env "SDL_AUDIODRIVER=$audio" "${extra[@]}" --name ZANTHOR --title \
    --quit esc --watch "$folder/vorx.dat" -- strace -f -tt -T -o "$WORK/strace.txt" \
    "$GAME" --folder "$folder" >"$WORK/strace.figures"
  echo "strace of one run (slowed down by strace): $WORK/strace.txt"
fi
