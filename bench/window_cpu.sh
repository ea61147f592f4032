#!/usr/bin/env bash
# What the real window costs: the game under a virtual X server of its own, measured over
# SECONDS_MEASURED seconds (user + system time from /proc, as a share of one core) in
#   - the title, waiting: nobody presses a key;
#   - a round at speed 0 (60 frames per second), replayed from the key script
#     "1 ctrl" / "1200" (the ship sits still; the round lasts 20 s).
# CPU time comes from the scheduler (/proc/PID/task/*/schedstat, in nanoseconds). Each is
# measured RUNS times and the lowest run is kept (other builds may share the
# machine). Besides the whole process it shows the main thread (the game, its drawing and
# the window) apart from the other threads (sound, music, SDL's helpers), the X server's
# own share (Xvfb draws what we send it; that is not our process), and the round's frame
# intervals (from ZANTHOR_PRESENT_LOG).
#   bench/window_cpu.sh [BUILD_DIR]                      (default: build)
#   RUNS=5 SECONDS_MEASURED=10 bench/window_cpu.sh build-perf
#   SDL_RENDER_DRIVER=opengl bench/window_cpu.sh build-perf   (the renderer forced)
#   MUSIC=0 bench/window_cpu.sh build-perf   (without the tune: the window's cost alone)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
exe=$build/zanthor
runs=${RUNS:-3}
measured=${SECONDS_MEASURED:-10}
settle=${SETTLE_SECONDS:-2}
[ -x "$exe" ] || { echo "window_cpu: no $exe (build first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "window_cpu: needs Xvfb (apt-get install xvfb)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-window-cpu.XXXXXX")
game_pid=
. "$(dirname "$0")/../tests/e2e/xvfb.sh"
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/game" "$work/data"
for f in vorx.bmp vorxm.bmp back.bmp black.bmp zanthor-icon.bmp Extend.wav bomb.wav shot.wav \
  soul.wav bgm.mid; do
  [ -e "$build/$f" ] && cp "$build/$f" "$work/game/"
done
[ "${MUSIC:-1}" = 0 ] && rm -f "$work/game/bgm.mid"
export XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# A display of our own.
start_xvfb "$work" || { echo "window_cpu: no virtual X server could be started" >&2; exit 1; }

# Times on a CPU from the scheduler's own accounts (nanoseconds; the clock ticks of
# /proc/PID/stat are too coarse for a share of one or two per cent).
hz=1000000000
# cpu_of PID: nanoseconds on a CPU of all the threads of a process.
cpu_of() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'; }
# threads_of PID: "TID NAME NANOSECONDS" for each thread.
threads_of() {
  local t name
  for t in /proc/"$1"/task/*; do
    name=$(tr ' ' '_' <"$t/comm" 2>/dev/null) || continue
    awk -v tid="${t##*/}" -v name="$name" '{ print tid, name, $1 }' "$t/schedstat" 2>/dev/null ||
      true
  done
}

stop_game() {
  kill "$game_pid" 2>/dev/null || true
  for _ in $(seq 40); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

# run NAME ARGS...: one measured run; appends "total main others xserver threads" (per
# cent of a core) to $work/NAME.runs, and leaves the presents in $work/NAME.presents.
run() {
  local name=$1
  shift
  printf '\0\0\0\0\0\0\0\0' >"$work/game/vorx.dat"  # speed 0
  : >"$work/$name.presents"
  ZANTHOR_PRESENT_LOG=$work/$name.presents "$exe" --folder "$work/game" "$@" \
    >"$work/$name.out" 2>&1 &
  game_pid=$!
  sleep "$settle"
  if ! kill -0 "$game_pid" 2>/dev/null; then
    echo "window_cpu: the game ended at once ($name):" >&2
    cat "$work/$name.out" >&2
    exit 1
  fi
  local t0 t1 c0 c1 x0 x1 p0 p1
  threads_of "$game_pid" >"$work/threads0"
  p0=$(wc -l <"$work/$name.presents")
  x0=$(cpu_of "$XVFB_PID")
  c0=$(cpu_of "$game_pid")
  t0=$(date +%s.%N)
  sleep "$measured"
  c1=$(cpu_of "$game_pid") || { echo "window_cpu: the game ended early ($name)" >&2; exit 1; }
  x1=$(cpu_of "$XVFB_PID")
  t1=$(date +%s.%N)
  threads_of "$game_pid" >"$work/threads1"
  p1=$(wc -l <"$work/$name.presents")
  local pid=$game_pid
  stop_game
  # The presents made while measuring.
  sed -n "$((p0 + 1)),${p1}p" "$work/$name.presents" | grep -v '^#' >"$work/$name.measured" || true
  awk -v hz="$hz" -v t="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
    -v main="$pid" -v total=$((c1 - c0)) -v xs=$((x1 - x0)) '
    FNR == NR { before[$1] = $3; next }
    {
      d = $3 - ($1 in before ? before[$1] : 0)
      if ($1 == main) m += d; else o += d
      if (d > 0 && $1 != main) list = list sprintf(" %s:%.1f", $2, 100 * d / hz / t)
    }
    END { printf "%.2f %.2f %.2f %.2f%s\n", 100 * total / hz / t, 100 * m / hz / t,
                 100 * o / hz / t, 100 * xs / hz / t, list }' \
    "$work/threads0" "$work/threads1" >>"$work/$name.runs"
}

# report NAME TITLE: the lowest run (by the whole process).
report() {
  sort -n -k1,1 "$work/$1.runs" | head -1 | awk -v title="$2" -v runs="$runs" '{
    printf "%-22s %6.2f%% of a core  (main thread %.2f%%, other threads %.2f%%; X server %.2f%%)\n",
           title, $1, $2, $3, $4
    others = ""
    for (i = 5; i <= NF; ++i) others = others " " $i
    if (others != "") printf "%-22s   other threads:%s\n", "", others
  }'
  printf '%-22s   all %d runs (whole process):' "" "$runs"
  awk '{ printf " %.2f%%", $1 }' "$work/$1.runs"
  echo
}

for _ in $(seq "$runs"); do run title; done
printf '1 ctrl\n1200\n' >"$work/round.txt"
for _ in $(seq "$runs"); do run round --input "$work/round.txt"; done

drawing=$(sed -n 's/^# drawing: //p' "$work/round.presents" | head -1)
echo "drawing: ${drawing:-(not logged by this build)}; SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-(unset)}"
echo "music: $([ "${MUSIC:-1}" = 0 ] && echo "left out" || echo "playing"); ${measured} s measured, lowest of $runs runs"
report title "title, waiting"
report round "round at speed 0"
# The round's frame intervals: the game's own pauses (a ship lost, the next round) show as
# the long ones.
awk 'NR > 1 { print $1 - p } { p = $1 }' "$work/round.measured" | sort -n | awk '
  { d[NR] = $1; s += $1; if ($1 < 16.5) soon++; if ($1 > 20) paused++ }
  END { if (NR == 0) { print "  round: no frames presented"; exit }
        q = int(NR * 0.99); if (q < 1) q = 1
        printf "%-22s   frames (last run): %d intervals; min %.3f, median %.3f, 99%% under %.3f ms;", "",
               NR, d[1], d[int((NR + 1) / 2)], d[q]
        printf " %d sooner than 16.5 ms, %d longer than 20 ms\n", soon + 0, paused + 0 }'
