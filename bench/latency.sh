#!/usr/bin/env bash
# Input latency in a real window, timed from outside the process by bench/x11_probe on a
# virtual X server of our own: a round at speed 0 (a fresh folder, a record of zeros), then
# PRESSES times Left or Right (alternately) goes down through XTest, and the time until the
# window shows the ship answering (turned or moved: read back after every damage report on
# its row) is kept; the key goes up and the probe waits 20 to 60 ms. Presses the ship did
# not answer (it was hit) are left out. RUNS runs, each with its own seed.
#   bench/latency.sh [BUILD_DIR]                   (default: build)
#   PRESSES=400 RUNS=3 bench/latency.sh build
#   VERBOSE=1 bench/latency.sh                     (every sample)
# "damage" is the first damage report on the ship's row of the frame that showed it,
# "seen" the read-back that found it (one more round trip to the X server).
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
. "$(dirname "$0")/probe_lib.sh"
runs=${RUNS:-5}
presses=${PRESSES:-200}

for run in $(seq "$runs"); do
  folder=$(game_folder game)
  if ! out=$("$PROBE" --verbose --output "$WORK/game.out" --timeout $((presses / 5 + 60)) \
      --env SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" --seed "$run" --latency "$presses" \
      --quit esc --watch "$folder/vorx.dat" -- "$GAME" --folder "$folder"); then
    echo "latency: run $run failed:" >&2
    echo "$out" | grep -v '^sample' | tail -n 20 >&2
    exit 1
  fi
  if [ -n "${VERBOSE:-}" ]; then echo "$out" | grep -v '^#' | sed "s/^/  run $run: /"; fi
  echo "$out" >>"$WORK/latency.figures"
done
summary "input latency, $presses presses a run (SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}):" \
  "$WORK/latency.figures" presses discarded wrong_way \
  latency_damage_median latency_damage_p90 latency_damage_p99 latency_damage_max \
  latency_seen_median latency_seen_p90 latency_seen_p99 latency_seen_max readback_ms
# All runs' samples together (nearest rank).
for kind in damage seen; do
  awk -v k="$kind" '$1 == "sample" { v = (k == "seen") ? $(NF - 1) : $(NF - 3); sub(",", "", v); print v }' \
    "$WORK/latency.figures" | sort -g | awk -v k="$kind" '
    function at(p) { i = int(p * NR + 0.999999); return v[i < 1 ? 1 : i] }
    { v[NR] = $1 }
    END { if (NR) printf "all %d samples (%s): median %.2f, 90%% %.2f, 99%% %.2f, max %.2f ms\n",
          NR, k, at(0.5), at(0.9), at(0.99), v[NR] }'
done
