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
