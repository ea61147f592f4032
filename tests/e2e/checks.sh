# What the shell tests share (sourced): their report lines, a clock, and the cases of the tests
# that hold another build against the Linux build (tests/windows, tests/web).

FAILED=0
fail() {
  echo "FAIL: $*"
  FAILED=1
}
pass() { echo "ok: $*"; }
now_ms() { date +%s%3N; }

# wait_exit SECONDS: waits for the game started as GAME_PID to end; sets STATUS (124 when it
# did not in time: then it is killed) and clears GAME_PID.
STATUS=
wait_exit() {
  local deadline=$(($(now_ms) + $1 * 1000))
  while kill -0 "$GAME_PID" 2>/dev/null; do
    if [ "$(now_ms)" -gt "$deadline" ]; then
      kill "$GAME_PID" 2>/dev/null || true
      wait "$GAME_PID" 2>/dev/null || true
      GAME_PID=
      STATUS=124
      return
    fi
    sleep 0.02
  done
  set +e
  wait "$GAME_PID"
  STATUS=$?
  set -e
  GAME_PID=
}

# find_window SECONDS: the visible window named ZANTHOR of the game started as GAME_PID, in
# WID (empty when none appeared in time or the game ended). It looks again and again rather
# than with xdotool's --sync: a window that goes while xdotool walks the tree (Wine makes and
# drops a few at start-up) ends that xdotool with an X error, not the search.
WID=
find_window() {
  local deadline=$(($(now_ms) + $1 * 1000))
  WID=
  while [ -z "$WID" ] && [ "$(now_ms)" -le "$deadline" ] && kill -0 "$GAME_PID" 2>/dev/null; do
    WID=$(xdotool search --onlyvisible --pid "$GAME_PID" --name '^ZANTHOR$' 2>/dev/null |
      head -1) || true
    [ -n "$WID" ] || sleep 0.1
  done
  [ -n "$WID" ]
}

# The cases, each a folder under $WORK/cases: CASE/script.keys, CASE/args (more options, one a
# line), CASE/shots (screenshot steps), and an optional CASE/record (the record file the run
# starts with). CASES lists their names.
CASES=()
CASE_DIR=
new_case() { # new_case NAME SCRIPT [ROUND]: the case's folder is CASE_DIR
  local dir=$WORK/cases/$1
  mkdir -p "$dir"
  cp "$2" "$dir/script.keys"
  : >"$dir/args"
  : >"$dir/shots"
  [ -z "${3:-}" ] || printf -- '--round\n%s\n' "$3" >"$dir/args"
  CASES+=("$1")
  CASE_DIR=$dir
}

# add_golden_cases SOURCE: the golden key scripts, with the options and screenshot steps their
# headers name.
add_golden_cases() {
  local keys
  for keys in "$1"/tests/fixtures/golden/*.keys; do
    new_case "golden-$(basename "$keys" .keys)" "$keys"
    sed -n 's/^# args: //p' "$keys" | tr ' ' '\n' | sed '/^$/d' >>"$CASE_DIR/args"
    sed -n 's/^# screenshots: //p' "$keys" | tr ' ' '\n' | sed '/^$/d' >"$CASE_DIR/shots"
  done
}

# add_random_cases SOAK STEPS SEED GAME...: long random games from the soak's plans (first
# rounds spread over the stages and the wrap passes, some played by its hunter, who clears
# rounds), each from its own record file (missing, empty, short, exact or with a tail).
add_random_cases() {
  local soak=$1 steps=$2 seed=$3 game out round bytes
  shift 3
  for game in "$@"; do
    out=$("$soak" --steps "$steps" --seed "$seed" --game "$game" --round \
      --dump-script "$WORK/soak-$game.keys")
    round=$(sed -n 's/.*first round \([0-9]*\),.*/\1/p' <<<"$out")
    new_case "random-$game" "$WORK/soak-$game.keys" "$round"
    bytes=$(sed -n 's/^record: [0-9]* bytes://p' <<<"$out")
    if [ -n "$bytes" ]; then
      printf '%b' "$(printf '\\x%s' $bytes)" >"$CASE_DIR/record"
    elif ! grep -q '^record: none' <<<"$out"; then
      : >"$CASE_DIR/record"
    fi
    rm -f "$WORK/soak-$game.keys"
  done
}

# The files the game reads from the folder it plays in.
GAME_FILES=(vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid)

# play_case DATA CASE SIDE PROGRAM...: plays the case in CASE/play with the game's files from
# the folder DATA (the same folder for both sides, so that the folder is spelled alike
# wherever a trace or a message names it), and keeps what it wrote in CASE/SIDE.
play_case() {
  local data=$1 c=$2 side=$3 f s
  shift 3
  local dir=$WORK/cases/$c
  rm -rf "$dir/play"
  mkdir -p "$dir/play"
  for f in "${GAME_FILES[@]}"; do cp "$data/$f" "$dir/play/"; done
  [ ! -e "$dir/record" ] || cp "$dir/record" "$dir/play/vorx.dat"
  local args
  mapfile -t args <"$dir/args"
  for s in $(cat "$dir/shots"); do args+=(--screenshot "$s:$dir/play/$s.png"); done
  set +e
  "$@" --headless --folder "$dir/play" --input "$dir/script.keys" \
    --trace "$dir/play/trace.jsonl" "${args[@]}" >"$dir/play/out.txt" 2>"$dir/play/err.txt"
  echo $? >"$dir/play/status"
  set -e
  for f in "${GAME_FILES[@]}"; do rm -f "$dir/play/$f"; done
  rm -rf "${dir:?}/$side"
  mv "$dir/play" "$dir/$side"
}

# play_cases_alike NATIVE NAME NATIVE_NAME PROGRAM...: every case played by the native build's
# program (NATIVE/zanthor, with its files) and by PROGRAM..., each in the same folder: the same
# exit status, trace, record file, screenshots and messages, byte for byte. NAME and
# NATIVE_NAME name the two in the report. A case without screenshot steps gets one halfway
# through the game. PLAYED_MS: the time PROGRAM... took for them all.
PLAYED_MS=0
play_cases_alike() {
  local native=$1 name=$2 native_name=$3 c dir n w steps first ok s f started
  shift 3
  PLAYED_MS=0
  for c in "${CASES[@]}"; do
    dir=$WORK/cases/$c
    if [ ! -s "$dir/shots" ]; then
      play_case "$native" "$c" measure "$native/zanthor"
      steps=$(wc -l <"$dir/measure/trace.jsonl")
      echo $((steps / 2 > 0 ? steps / 2 : 1)) >"$dir/shots"
      rm -rf "$dir/measure"
    fi
    play_case "$native" "$c" native "$native/zanthor"
    started=$(now_ms)
    play_case "$native" "$c" other "$@"
    PLAYED_MS=$((PLAYED_MS + $(now_ms) - started))
    n=$dir/native
    w=$dir/other
    steps=$(wc -l <"$n/trace.jsonl")
    if [ "$(cat "$n/status")" != "$(cat "$w/status")" ]; then
      fail "$c: $name ends with status $(cat "$w/status"), $native_name with $(cat "$n/status") ($(head -c 300 "$w/err.txt"))"
      continue
    fi
    if ! cmp -s "$n/trace.jsonl" "$w/trace.jsonl"; then
      first=$(cmp "$n/trace.jsonl" "$w/trace.jsonl" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
      fail "$c: the traces differ first at step ${first:-?} of $steps"
      continue
    fi
    if ! cmp -s "$n/vorx.dat" "$w/vorx.dat"; then
      fail "$c: the record files differ ($(od -An -tx1 "$n/vorx.dat") / $(od -An -tx1 "$w/vorx.dat"))"
      continue
    fi
    ok=yes
    for s in $(cat "$dir/shots"); do
      cmp -s "$n/$s.png" "$w/$s.png" || {
        fail "$c: the screenshot after step $s differs"
        ok=no
      }
    done
    for f in out.txt err.txt; do
      cmp -s "$n/$f" "$w/$f" || {
        fail "$c: the messages ($f) differ: $(diff "$n/$f" "$w/$f" | head -n 4 | tr '\n' ' ')"
        ok=no
      }
    done
    [ "$ok" = no ] || pass "$c: $name plays its $steps steps as $native_name does (trace, record, $(wc -w <"$dir/shots") screenshots, messages)"
  done
}
