#!/usr/bin/env bash
# The arm64 package's program under emulation, held against this machine's build (amd64):
#   - headless: the golden key scripts and long random games from the soak's plans, each
#     played by both programs in the same folder: the same exit status, trace, record file,
#     screenshots and messages, byte for byte; --dump-tables and a trace written to standard
#     output are the same bytes too;
#   - in a window on a virtual X server of its own: the title pixel for pixel as the amd64
#     build's window shows it (and as its headless screenshot but for the speed box, which a
#     window draws as its own edit field); Esc saves the record and quits; a replayed key
#     script plays to its end with the same record and key log as amd64's.
#   - the generators built for arm64 make the same pictures, sounds, tune and icons as amd64's
#     (the package's data comes from the build machine's, so only this shows that a build on
#     an ARM machine itself makes the game's data alike).
# The program is the one in the package (usr/games/zanthor, stripped as shipped), run by
# qemu-aarch64-static directly, with the arm64 libraries multiarch installs under / (-L /):
# this machine hands no arm64 program to the emulator by itself. Its fonts are this
# machine's, found by the arm64 fontconfig as by amd64's.
# Usage: arm64_test.sh NATIVE_BUILD ARM64_DEB_BUILD
# Everything goes into a folder of the temporary folder, removed at the end (KEEP=1 keeps
# it); the X server is ended.
set -euo pipefail

NATIVE=$(cd "${1:?usage: arm64_test.sh NATIVE_BUILD ARM64_DEB_BUILD}" && pwd)
ARM64=$(cd "${2:?usage: arm64_test.sh NATIVE_BUILD ARM64_DEB_BUILD}" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
VERSION=$(sed -n 's/^project(zanthor VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
DEB=$ARM64/zanthor_${VERSION}_arm64.deb
QEMU=qemu-aarch64-static
for need in "$NATIVE/zanthor" "$NATIVE/zanthor_soak" "$DEB"; do
  [ -e "$need" ] || {
    echo "FAIL: no $need"
    exit 1
  }
done
for tool in "$QEMU" dpkg-deb file cmake aarch64-linux-gnu-g++ Xvfb xdotool import convert compare cmp; do
  command -v "$tool" >/dev/null || {
    echo "FAIL: $tool is not installed"
    exit 1
  }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-arm64.XXXXXX")
. "$SOURCE/tests/e2e/xvfb.sh"
GAME_PID=
cleanup() {
  local status=$?
  [ "$status" = 0 ] || [ -z "$XVFB_PID" ] || xvfb_gone "$WORK" || true
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

. "$SOURCE/tests/e2e/checks.sh"

# No sound device for either program, whatever the caller's environment says.
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER

# The packaged program, and what the package holds for it to read.
dpkg-deb -x "$DEB" "$WORK/pkg"
PROGRAM=$WORK/pkg/usr/games/zanthor
ARM64_RUN=("$QEMU" -L / "$PROGRAM")
case "$(file -b "$PROGRAM")" in
  *"ARM aarch64"*) pass "the package's program is an arm64 program" ;;
  *) fail "the package's program is $(file -b "$PROGRAM")" ;;
esac
differ=""
for f in "${GAME_FILES[@]}" zanthor-icon.bmp; do
  cmp -s "$WORK/pkg/usr/share/games/zanthor/$f" "$NATIVE/$f" || differ+=" $f"
done
[ -z "$differ" ] && pass "the package's pictures, sounds and tune are the amd64 build's" ||
  fail "these differ from the amd64 build's:$differ"

# --- the generators, built for arm64 -----------------------------------------------------------
# tools/host is the generators' project of their own: built with the arm64 tool chain, they
# run under the emulator.
gen=$WORK/generators
if cmake -S "$SOURCE/tools/host" -B "$gen/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/toolchains/aarch64-linux-gnu.cmake" >"$gen.log" 2>&1 &&
  cmake --build "$gen/build" -j "$(nproc)" >>"$gen.log" 2>&1; then
  mkdir -p "$gen/out/icons"
  sizes=$(cd "$NATIVE/icons" && ls zanthor-*.png | sed 's/zanthor-\(.*\)\.png/\1/' | sort -n)
  "$QEMU" -L / "$gen/build/gen_pictures" "$gen/out" >>"$gen.log" 2>&1 &&
    "$QEMU" -L / "$gen/build/gen_sounds" "$gen/out" >>"$gen.log" 2>&1 &&
    "$QEMU" -L / "$gen/build/gen_icons" "$gen/out/icons" $sizes >>"$gen.log" 2>&1 ||
    fail "the generators built for arm64 failed: $(tail -n 3 "$gen.log")"
  differ=""
  for f in "${GAME_FILES[@]}" zanthor-icon.bmp; do
    cmp -s "$gen/out/$f" "$NATIVE/$f" || differ+=" $f"
  done
  for n in $sizes; do
    cmp -s "$gen/out/icons/zanthor-$n.png" "$NATIVE/icons/zanthor-$n.png" || differ+=" zanthor-$n.png"
  done
  [ -z "$differ" ] &&
    pass "the generators built for arm64 make the amd64 build's pictures, sounds, tune and $(wc -w <<<"$sizes") icons, byte for byte" ||
    fail "the generators built for arm64 make other bytes:$differ"
else
  fail "the generators could not be built for arm64: $(tail -n 5 "$gen.log")"
fi

# --- headless: the same game as amd64's ------------------------------------------------------
add_golden_cases "$SOURCE"
add_random_cases "$NATIVE/zanthor_soak" 600000 18 2 13 40 52 77 88 120 133 150
play_cases_alike "$NATIVE" arm64 amd64 "${ARM64_RUN[@]}"
echo "note: the arm64 program played ${#CASES[@]} scripts under the emulator in $PLAYED_MS ms"

(cd "$WORK" && "${ARM64_RUN[@]}" --dump-tables >"$WORK/tables-arm64.txt")
(cd "$WORK" && "$NATIVE/zanthor" --dump-tables >"$WORK/tables-amd64.txt")
[ -s "$WORK/tables-amd64.txt" ] && cmp -s "$WORK/tables-arm64.txt" "$WORK/tables-amd64.txt" &&
  pass "--dump-tables writes the same $(stat -c %s "$WORK/tables-amd64.txt") bytes" ||
  fail "--dump-tables writes other bytes than amd64's"
# A trace written to standard output, in the folder the golden run played in.
c=golden-round_clear
mkdir -p "$WORK/stdout"
cp "$NATIVE"/{vorx.bmp,vorxm.bmp,back.bmp,black.bmp} "$WORK/stdout/"
for side in amd64 arm64; do
  rm -f "$WORK/stdout/vorx.dat"
  if [ "$side" = amd64 ]; then run=("$NATIVE/zanthor"); else run=("${ARM64_RUN[@]}"); fi
  "${run[@]}" --headless --folder "$WORK/stdout" --input "$WORK/cases/$c/script.keys" \
    --trace - >"$WORK/stdout-$side.jsonl" 2>/dev/null || true
done
[ -s "$WORK/stdout-amd64.jsonl" ] && cmp -s "$WORK/stdout-arm64.jsonl" "$WORK/stdout-amd64.jsonl" &&
  pass "--trace - writes the same trace to standard output" ||
  fail "--trace - writes another trace to standard output than amd64's"

# --- in a window -------------------------------------------------------------------------------
if ! start_xvfb "$WORK" || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  fail "no virtual X server could be started"
  exit 1
fi
export XDG_PICTURES_DIR=$WORK/pictures
mkdir -p "$XDG_PICTURES_DIR"

start_game() { # start_game FOLDER LOG PROGRAM...: in a window, its id in WID
  local dir=$1 log=$2
  shift 2
  "$@" --folder "$dir" >"$log" 2>&1 &
  GAME_PID=$!
  if ! find_window 60; then
    fail "no window appeared for $* ($(cat "$log"))"
    return 1
  fi
  xdotool windowfocus "$WID" 2>/dev/null || true
}
tap() { # tap KEY: held briefly, as a quick player would, in the focused window
  xdotool windowfocus "$WID" 2>/dev/null || true
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}
# The window's picture with the speed box blacked out (its border is the live window's own).
without_box() { convert "$1" -fill black -draw "rectangle 0,168 56,185" "$2"; }
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# shot_until WINDOW_PNG REFERENCE SECONDS [nobox]: screenshots of the window until it is the
# reference picture (with the speed box blacked out in both if asked); the pixels that
# differed last are in DIFF.
DIFF=
shot_until() {
  local png=$1 ref=$2 deadline=$(($(now_ms) + $3 * 1000)) nobox=${4:-} a
  DIFF=unknown
  while [ "$(now_ms)" -lt "$deadline" ] && kill -0 "$GAME_PID" 2>/dev/null; do
    if import -window "$WID" "$png" 2>/dev/null && [ -s "$png" ]; then
      a=$png
      [ -z "$nobox" ] || { without_box "$png" "$png.nobox.png" && a=$png.nobox.png; }
      DIFF=$(differing "$a" "$ref")
      [ "$DIFF" = 0 ] && return 0
    fi
    sleep 0.2
  done
  return 1
}

# The title as amd64 draws it headless: the window's content is the screenshot's top-left
# 626 x 448 pixels.
mkdir -p "$WORK/title"
cp "$NATIVE"/{vorx.bmp,vorxm.bmp,back.bmp,black.bmp} "$WORK/title/"
printf '2\n1 esc\n' >"$WORK/title/keys"
"$NATIVE/zanthor" --headless --folder "$WORK/title" --input "$WORK/title/keys" \
  --screenshot "1:$WORK/title/headless.png" >/dev/null 2>&1
convert "$WORK/title/headless.png" -crop 626x448+0+0 +repage "$WORK/title/headless-window.png"
without_box "$WORK/title/headless-window.png" "$WORK/title/headless-nobox.png"

# The amd64 build's window first: its title, once drawn, is the picture to match.
amd64_title=
dir=$WORK/window-amd64
mkdir -p "$dir"
cp "$NATIVE"/*.bmp "$NATIVE"/*.wav "$NATIVE"/*.mid "$dir/"
if start_game "$dir" "$dir/out.txt" "$NATIVE/zanthor"; then
  if shot_until "$dir/title.png" "$WORK/title/headless-nobox.png" 30 nobox; then
    amd64_title=$dir/title.png
  else
    fail "the amd64 build's window shows no title as its headless screenshot ($DIFF pixels differ)"
  fi
  tap Escape
  wait_exit 30
fi

# Then the arm64 program's, under the emulator.
dir=$WORK/window-arm64
mkdir -p "$dir"
cp "$NATIVE"/*.bmp "$NATIVE"/*.wav "$NATIVE"/*.mid "$dir/"
if [ -n "$amd64_title" ] && start_game "$dir" "$dir/out.txt" "${ARM64_RUN[@]}"; then
  if shot_until "$dir/title.png" "$amd64_title" 60; then
    pass "the title in the arm64 program's window is the amd64 build's, pixel for pixel (the speed box too)"
  else
    fail "the arm64 program's title differs from the amd64 build's window in $DIFF pixels"
  fi
  tap Escape
  wait_exit 60
  size=$(stat -c %s "$dir/vorx.dat" 2>/dev/null || echo no)
  [ "$STATUS" = 0 ] && [ "$size" = 8 ] && pass "Esc saved the record and quit" ||
    fail "Esc: status $STATUS, record of $size bytes ($(cat "$dir/out.txt"))"
  grep -v -q -e '^zanthor: no sound' "$dir/out.txt" &&
    fail "the arm64 program said more than that it has no sound: $(cat "$dir/out.txt")"
fi

# A key script replayed in the window plays to its end, with the record and key log of amd64's
# headless run of it.
keys=$SOURCE/tests/fixtures/golden/round_clear.keys
dir=$WORK/replay
mkdir -p "$dir/amd64" "$dir/arm64"
cp "$NATIVE"/*.bmp "$NATIVE"/*.wav "$NATIVE"/*.mid "$dir/amd64/"
cp "$NATIVE"/*.bmp "$NATIVE"/*.wav "$NATIVE"/*.mid "$dir/arm64/"
"$NATIVE/zanthor" --headless --folder "$dir/amd64" --input "$keys" --record "$dir/amd64.keys" \
  >/dev/null 2>&1
if start_game "$dir/arm64" "$dir/out.txt" "${ARM64_RUN[@]}" --input "$keys" \
  --record "$dir/arm64.keys"; then
  wait_exit 120
  if [ "$STATUS" = 0 ] && cmp -s "$dir/arm64/vorx.dat" "$dir/amd64/vorx.dat" &&
    cmp -s "$dir/arm64.keys" "$dir/amd64.keys"; then
    pass "a replayed script played to its end in the window: the same record and keys as amd64's"
  else
    fail "the replay: status $STATUS, record $(od -An -tx1 "$dir/arm64/vorx.dat" 2>/dev/null)" \
      "(amd64: $(od -An -tx1 "$dir/amd64/vorx.dat")), keys" \
      "$(cmp "$dir/arm64.keys" "$dir/amd64.keys" 2>&1 || true) ($(cat "$dir/out.txt"))"
  fi
fi

[ "$FAILED" = 0 ] && echo "arm64: all passed" || echo "arm64: FAILED"
exit "$FAILED"
