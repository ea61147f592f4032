#!/usr/bin/env bash
# ZANTHOR beside a peer, Debian's Kobo Deluxe (kobodl, an SDL arcade shooter of the same
# age), measured from outside both processes by one probe (bench/x11_probe) on one virtual
# X server, run by run in alternating order (ZANTHOR first in odd runs, Kobo first in even
# ones), so that a busy spell of the machine weighs on both alike. Each run of each game:
#   exec -> its window mapped; exec -> its first picture that is not black (the same rule
#   for both: at least 1 % of the window's pixels have a channel of 32 or more; ZANTHOR's
#   is its whole title, Kobo's a loading screen); after 3 s, the title's (Kobo's intro's)
#   processor time over TITLE_S seconds; a round started with the keys a player presses
#   (ZANTHOR: Ctrl; Kobo: Ctrl, a player's name "p", Return for Ok, Start Game!, the
#   Classic skill level, Ctrl for the count-down, as its manual and menus have it), its
#   processor time over ROUND_S seconds with the ship sitting still, the peak memory so far
#   (VmHWM), the threads; then PRESSES key presses, each timed to the first picture that
#   shows the ship answering (ZANTHOR: turned or moved; Kobo, whose ship stays in the middle
#   while the world scrolls: turned a quarter); then the window's close button -> the
#   process ended.
# It prints each figure's median over the runs with its lowest and highest, and the ratio
# ZANTHOR / Kobo (the median of the runs' ratios, each run against the peer's run beside
# it), then whether the three goals are met:
#   exec -> first picture   ZANTHOR's <= 0.8 x Kobo's;
#   peak memory in play     ZANTHOR's <= Kobo's;
#   the page's round        all of Chromium's processes <= 1.5 x its floor (a bare canvas
#                           of the game's size changing 60 times a second), both measured
#                           by one run of bench/web_budget.js, WEB_RUNS times (3; the median
#                           of the runs' ratios), when WEB_DIR holds a build.
#   bench/peers.sh [BUILD_DIR [WEB_DIR]]          (default: build build-web)
#   RUNS=9 PRESSES=200 bench/peers.sh build
#   AUDIO=pulse bench/peers.sh      (both on a PulseAudio server of our own with a null sink;
#                                    the default is SDL_AUDIODRIVER=dummy for both)
#   SKIP_WEB=1 bench/peers.sh       (the desktop only)
#   VERBOSE=1 bench/peers.sh        (every run's figures as they come)
# The screen is 1280 x 800 (SCREEN=WIDTHxHEIGHT for another): both windows open there at
# one picture pixel per screen pixel (at 1280 x 1024 ZANTHOR would take twice its size, four
# times the pixels for the probe to read back). Kobo Deluxe is installed with apt-get when
# it is missing (it is no dependency of the game); its settings and scores stay in a
# scratch folder, removed at the end.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
web_dir=${2:-build-web}
SCREEN=${SCREEN:-1280x800}
runs=${RUNS:-5}
title_s=${TITLE_S:-5}
round_s=${ROUND_S:-10}
presses=${PRESSES:-100}
audio=${AUDIO:-dummy}
kobo=/usr/games/kobodl

if [ ! -x "$kobo" ]; then
  install=(apt-get install -y -o DPkg::Lock::Timeout=900 kobodeluxe)
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${install[@]}" >/dev/null
  elif command -v sudo >/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive "${install[@]}" >/dev/null
  else
    echo "peers: needs Kobo Deluxe: ${install[*]}" >&2
    exit 2
  fi
fi
. "$(dirname "$0")/probe_lib.sh"
if [ "$audio" = pulse ]; then start_pulse || exit 1; fi

# The steps of each game's run, after its window is up (x11_probe --step).
settle="wait 3000"
measure=("cpu title $((title_s * 1000))" "mem title")
in_play=("wait 1500" "cpu round $((round_s * 1000))" "mem play")
zanthor_steps=("$settle" "${measure[@]}" "key Control_L" "${in_play[@]}" "latency $presses")
kobo_steps=("$settle" "${measure[@]}" "key Control_L" "wait 700" "key p" "wait 700" "key Return"
  "wait 700" "key Return" "wait 700" "key Return" "wait 700" "key Return" "wait 700"
  "key Control_L" "${in_play[@]}"
  # Its ship, in the middle of its 640 x 480 picture, with a margin.
  "latency-box $presses 236 216 52 52")
timeout=$((3 + title_s + 6 + round_s + presses / 3 + 60))

# run GAME N: one run of GAME (zanthor or kobo); its figures, "N NAME VALUE", go to
# $WORK/GAME.figures. A run that fails is tried once more.
run() {
  local game=$1 n=$2 args=() step out tries
  case $game in
    zanthor) for step in "${zanthor_steps[@]}"; do args+=(--step "$step"); done ;;
    kobo) for step in "${kobo_steps[@]}"; do args+=(--step "$step"); done ;;
  esac
  for tries in 1 2; do
    if [ "$game" = zanthor ]; then
      local folder
      folder=$(game_folder game)
      # shellcheck disable=SC2046 # the options split into words
      out=$("$PROBE" --output "$WORK/$game.out" --timeout "$timeout" $(audio_env "$audio") \
        --picture --title "${args[@]}" --quit close --watch "$folder/vorx.dat" \
        -- "$GAME" --folder "$folder") && break
    else
      rm -rf "$WORK/kobo"
      mkdir -p "$WORK/kobo/home" "$WORK/kobo/scores"
      # shellcheck disable=SC2046
      out=$("$PROBE" --output "$WORK/$game.out" --timeout "$timeout" $(audio_env "$audio" sdl1) \
        --env "HOME=$WORK/kobo/home" --name Kobo --picture "${args[@]}" --quit close \
        -- "$kobo" -scores "$WORK/kobo/scores") && break
    fi
    echo "peers: run $n of $game failed (try $tries):" >&2
    echo "$out" | tail -n 3 >&2
    tail -n 3 "$WORK/$game.out" >&2
    out=
  done
  [ -n "${VERBOSE:-}" ] && echo "$out" | grep -v '^#' | sed "s/^/  $game run $n: /"
  [ -n "$out" ] && echo "$out" | awk -v n="$n" 'NF == 2 && $1 !~ /^#/ { print n, $1, $2 }' \
    >>"$WORK/$game.figures"
  return 0
}

: >"$WORK/zanthor.figures"
: >"$WORK/kobo.figures"
load0=$(cut -d' ' -f1 /proc/loadavg)
for n in $(seq "$runs"); do
  if [ $((n % 2)) = 1 ]; then run zanthor "$n"; run kobo "$n"; else run kobo "$n"; run zanthor "$n"; fi
done
load1=$(cut -d' ' -f1 /proc/loadavg)

# row LABEL NAME UNIT DECIMALS: a line of the table for the probe's figure NAME.
row() {
  awk -v label="$1" -v name="$2" -v unit="$3" -v dec="$4" -v zf="$WORK/zanthor.figures" '
    function median(a, k,   i, j, t) {
      for (i = 2; i <= k; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    function cell(v, k,   f, m) {
      if (k == 0) return "(none)"
      m = median(v, k)  # sorts v
      f = "%." dec "f"
      return sprintf(f "%s (" f "–" f ")", m, unit == "" ? "" : " " unit, v[1], v[k])
    }
    $2 != name { next }
    FILENAME == zf { z[$1] = $3 + 0; zv[++zk] = $3 + 0 }
    FILENAME != zf { k[$1] = $3 + 0; kv[++kk] = $3 + 0 }
    END {
      for (n in z) if ((n in k) && k[n] > 0) r[++rk] = z[n] / k[n]
      zc = cell(zv, zk); kc = cell(kv, kk)  # sorts zv, kv
      printf "| %s | %s | %s | %s |\n", label, zc, kc, rk ? sprintf("%.2f", median(r, rk)) : "–"
    }' "$WORK/zanthor.figures" "$WORK/kobo.figures"
}
# ratio NAME: the median of the runs' ratios ZANTHOR / Kobo for NAME.
ratio() {
  row x "$1" x 3 | awk -F'|' '{ gsub(/ /, "", $5); print $5 }'
}

sound="SDL_AUDIODRIVER=$audio for both"
[ "$audio" = pulse ] && sound="both on a PulseAudio server of our own (null sink)"
[ "$audio" = default ] && sound="SDL's own choice of sound driver for both"
echo "ZANTHOR ($GAME) beside Kobo Deluxe ($(dpkg-query -W -f '${Version}' kobodeluxe 2>/dev/null ||
  echo '?')): $runs runs each, alternating; Xvfb $SCREEN; $sound;"
echo "load average $load0 at the start, $load1 at the end; medians (lowest–highest); ratio ="
echo "ZANTHOR / Kobo, the median of the runs' ratios."
echo
echo "| figure | ZANTHOR | Kobo Deluxe | ratio |"
echo "|---|---|---|---|"
row "exec → window mapped" mapped ms 1
row "exec → first non-black picture" picture ms 1
row "the title (intro) waiting, CPU" cpu_title "% of a core" 2
row "a round, CPU" cpu_round "% of a core" 2
row "a round, the main thread's CPU" cpu_round_main "% of a core" 2
row "peak memory in play (VmHWM)" mem_play_hwm MB 1
row "in play: private memory" mem_play_private MB 1
row "in play: shared pages mapped" mem_play_shared MB 1
row "threads in play" threads_round "" 0
row "key → picture, median of $presses presses" latency_damage_median ms 1
row "key → picture, 99 %" latency_damage_p99 ms 1
row "close button → process ended (in a round)" quit_exit ms 1
echo

# goal NAME LIMIT TEXT: met when the ratio of NAME is at most LIMIT.
goal() {
  local r
  r=$(ratio "$1")
  if [ -z "$r" ] || [ "$r" = – ]; then
    echo "goal: $3: not measured"
  elif awk -v r="$r" -v l="$2" 'BEGIN { exit !(r <= l) }'; then
    echo "goal: $3: met (ratio $r, at most $2)"
  else
    echo "goal: $3: not met (ratio $r, at most $2)"
  fi
}
goal picture 0.8 "exec → first non-black picture ≤ 0.8 × Kobo's"
goal mem_play_hwm 1.0 "peak memory in play ≤ Kobo's"

web=$(cd "$(dirname "$0")/.." && pwd)/bench/web_budget.js
if [ -n "${SKIP_WEB:-}" ]; then
  echo "goal: the page's round ≤ 1.5 × its floor: not measured (SKIP_WEB)"
elif [ ! -e "$web_dir/zanthor.wasm" ]; then
  echo "goal: the page's round ≤ 1.5 × its floor: not measured: no $web_dir/zanthor.wasm" \
    "(./setup.sh web builds it; then bench/peers.sh $BUILD $web_dir, or node bench/web_budget.js)"
elif ! command -v node >/dev/null || ! command -v chromium >/dev/null; then
  echo "goal: the page's round ≤ 1.5 × its floor: not measured: needs node and chromium"
else
  # The round and its floor, measured one after the other by one run of web_budget.js, and
  # that WEB_RUNS times: the ratio is the median of the runs' ratios.
  : >"$WORK/web.ratios"
  for n in $(seq "${WEB_RUNS:-3}"); do
    LOADS=${LOADS:-1} ROUND_S=${WEB_ROUND_S:-15} node "$web" "$web_dir" >"$WORK/web.txt" 2>&1 || {
      echo "peers: bench/web_budget.js failed:" >&2
      tail -n 5 "$WORK/web.txt" >&2
      exit 1
    }
    page=$(sed -n 's/^round:.*all of Chromium \([0-9.]*\) %.*/\1/p' "$WORK/web.txt")
    floor=$(sed -n 's/^floor:.*all of Chromium \([0-9.]*\) %.*/\1/p' "$WORK/web.txt")
    echo "the page, run $n: a round $page % of a core (all of Chromium's processes), its floor $floor %"
    [ -n "${VERBOSE:-}" ] && grep -E '^(round|floor):' "$WORK/web.txt" | sed 's/^/  /'
    awk -v p="$page" -v f="$floor" 'BEGIN { if (f > 0) printf "%.4f %s %s\n", p / f, p, f }' \
      >>"$WORK/web.ratios"
  done
  sort -g "$WORK/web.ratios" | awk '{ r[NR] = $1; p[NR] = $2; f[NR] = $3 }
    END {
      m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "goal: the page'\''s round ≤ 1.5 × its floor: %s (ratio %.2f, the median of %d runs (%.2f–%.2f), at most 1.5)\n",
        m <= 1.5 ? "met" : "not met", m, NR, r[1], r[NR] }'
fi
