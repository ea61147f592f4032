#!/usr/bin/env bash
# The record and the run's outputs on a real full disk and a real read-only folder: a small
# tmpfs of the test's own, mounted in a mount namespace of its own (as root, or as the root of
# a user namespace), which goes with the test.
#   - a disk full at the save: the record moves to the user's data folder, with one line, and
#     no empty vorx.dat is left in the folder; a trace, key log or screenshot that cannot be
#     written whole is not left either (status 1);
#   - once the folder takes the record again, the next start reads both places: the moved
#     record's high score is not lost, and the first save brings it home;
#   - a folder mounted read-only moves it again; a higher high score made there comes home
#     when the folder can be written again;
#   - a record in the data folder that did not move from this folder is not read.
# Usage: record_disk_test.sh BUILD_FOLDER SOURCE_FOLDER   (exit 77: skipped, no namespace)
set -euo pipefail

BUILD=$(cd "${1:?usage: record_disk_test.sh BUILD_FOLDER SOURCE_FOLDER}" && pwd)
SOURCE=$(cd "${2:?usage: record_disk_test.sh BUILD_FOLDER SOURCE_FOLDER}" && pwd)
if [ -z "${ZANTHOR_OWN_MOUNTS:-}" ]; then
  for how in "--mount --propagation private" "--user --map-root-user --mount"; do
    # shellcheck disable=SC2086  # the options, word by word
    if unshare $how true 2>/dev/null; then
      ZANTHOR_OWN_MOUNTS=1 exec unshare $how "$0" "$@"
    fi
  done
  echo "skipped: no mount namespace can be had here (unshare)"
  exit 77
fi

. "$SOURCE/tests/e2e/checks.sh"
WORK=$(cd "$(mktemp -d "${TMPDIR:-/tmp}/zanthor-disk.XXXXXX")" && pwd -P)
DISK=$WORK/disk
cleanup() {
  umount "$DISK" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$DISK" "$WORK/xdg"
export XDG_DATA_HOME=$WORK/xdg
MOVED=$WORK/xdg/zanthor/vorx.dat
NOTE=$WORK/xdg/zanthor/moved.txt
GAME=$BUILD/zanthor

# Room for the game's files and little more; then a file takes the rest.
data_bytes=$(cat "$BUILD"/*.bmp "$BUILD"/*.wav "$BUILD"/bgm.mid | wc -c)
mount -t tmpfs -o size=$((data_bytes / 1024 + 64))k tmpfs "$DISK"
cp "$BUILD"/*.bmp "$BUILD"/*.wav "$BUILD"/bgm.mid "$DISK"/
fill() { dd if=/dev/zero of="$DISK/fill" bs=4096 >/dev/null 2>&1 || true; }

golden=$SOURCE/tests/fixtures/golden/wrap_pass
printf '1 esc\n' >"$WORK/quit.keys"
record() { od -An -tx1 "$1" 2>/dev/null | tr -s ' ' || echo none; }
bytes() { # bytes WAIT HIGH: the record file of these two values
  printf "$(printf '\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) 0 0 $(($2 & 255)) $(($2 >> 8 & 255)) 0 0)"
}
# run NAME ARGS...: the game in the disk's folder; status in STATUS, messages in $WORK/NAME.err
run() {
  local name=$1
  shift
  set +e
  "$GAME" --headless --folder "$DISK" "$@" >/dev/null 2>"$WORK/$name.err"
  STATUS=$?
  set -e
}
high_score() { head -1 "$1" | grep -o '"HighSc":"[^"]*"' | cut -d'"' -f4; }

# --- a full disk ----------------------------------------------------------------------------
fill
run full --round 91 --input "$golden.keys"
if [ "$STATUS" = 0 ] && [ "$(wc -l <"$WORK/full.err")" = 1 ] &&
  grep -q "cannot be kept in $DISK/vorx.dat (No space left on device); it is kept in $MOVED" \
    "$WORK/full.err"; then
  pass "a full disk at the save moves the record to the data folder, in one line"
else
  fail "a full disk: status $STATUS: $(cat "$WORK/full.err")"
fi
[ ! -e "$DISK/vorx.dat" ] && pass "no empty vorx.dat is left in the folder" ||
  fail "the folder keeps a vorx.dat of $(stat -c %s "$DISK/vorx.dat") bytes"
[ "$(record "$MOVED")" = "$(record "$golden.vorx.dat")" ] &&
  pass "the data folder holds the session's record" || fail "the moved record: $(record "$MOVED")"
grep -qxF "$DISK/vorx.dat" "$NOTE" && pass "the move is noted beside it" ||
  fail "no note of the move ($(cat "$NOTE" 2>/dev/null))"

run outputs --input "$golden.keys" --trace "$DISK/trace.jsonl" --record "$DISK/keys.txt" \
  --screenshot "5:$DISK/shot.png"
left=$(cd "$DISK" && ls trace.jsonl keys.txt shot.png vorx.dat 2>/dev/null || true)
[ "$STATUS" = 1 ] && [ -z "$left" ] &&
  pass "a trace, key log and screenshot that do not fit end with status 1 and leave no file" ||
  fail "outputs on a full disk: status $STATUS, left: ${left:-nothing}: $(cat "$WORK/outputs.err")"

# --- room again: both places are read, and the record comes home ---------------------------
rm "$DISK/fill"
run back --input "$WORK/quit.keys" --trace "$WORK/back.jsonl"
[ "$STATUS" = 0 ] && [ ! -s "$WORK/back.err" ] && [ "$(high_score "$WORK/back.jsonl")" = 300 ] &&
  pass "with room again the moved high score is read back (300)" ||
  fail "with room again: status $STATUS, high score $(high_score "$WORK/back.jsonl"): $(cat "$WORK/back.err")"
[ "$(record "$DISK/vorx.dat")" = "$(record "$golden.vorx.dat")" ] && [ ! -e "$NOTE" ] &&
  pass "the first save brings it home, and the note goes" ||
  fail "at home: $(record "$DISK/vorx.dat"), note: $(cat "$NOTE" 2>/dev/null || echo none)"

# --- a read-only folder ---------------------------------------------------------------------
mount -o remount,ro "$DISK"
run read-only --input "$WORK/quit.keys" --trace "$WORK/ro.jsonl"
[ "$STATUS" = 0 ] && [ "$(high_score "$WORK/ro.jsonl")" = 300 ] &&
  grep -q "cannot be kept in $DISK/vorx.dat (Read-only file system); it is kept in $MOVED" \
    "$WORK/read-only.err" && grep -qxF "$DISK/vorx.dat" "$NOTE" &&
  pass "a read-only folder moves the record again, and reads it as it was" ||
  fail "read-only: status $STATUS, $(high_score "$WORK/ro.jsonl"): $(cat "$WORK/read-only.err")"
bytes 4 5000 >"$MOVED"  # a game played meanwhile, from the read-only folder
mount -o remount,rw "$DISK"
run writable --input "$WORK/quit.keys" --trace "$WORK/rw.jsonl"
[ "$STATUS" = 0 ] && [ "$(high_score "$WORK/rw.jsonl")" = 5000 ] &&
  [ "$(record "$DISK/vorx.dat")" = "$(bytes 4 5000 | od -An -tx1 | tr -s ' ')" ] &&
  pass "the high score made while it was read-only comes home with its speed" ||
  fail "writable again: $(high_score "$WORK/rw.jsonl"), $(record "$DISK/vorx.dat"): $(cat "$WORK/writable.err")"

# --- a record of another game in the data folder --------------------------------------------
bytes 9 9999 >"$MOVED"
run other --input "$WORK/quit.keys" --trace "$WORK/other.jsonl"
[ "$(high_score "$WORK/other.jsonl")" = 5000 ] && [ "$(record "$MOVED")" = "$(bytes 9 9999 | od -An -tx1 | tr -s ' ')" ] &&
  pass "a record in the data folder that did not move from here is not read" ||
  fail "another game's record: $(high_score "$WORK/other.jsonl")"

exit "$FAILED"
