#!/usr/bin/env bash
# The Windows build under Wine, held against the Linux build:
#   - the zip: the files a player needs and nothing missing, at most 12 MB, a zanthor.exe that
#     asks for no DLL but Windows' own and holds its icon, and the same pictures, sounds and
#     tune as Linux's;
#   - the record file (record_file_check.exe): made, written in one piece, its tail kept; the
#     save's lock keeps a second save out but no reader; a folder or a device in its place is
#     refused; %APPDATA%\ZANTHOR and the folders on the way to it;
#   - headless, zanthor.exe as unpacked from the zip, every script in one Wine process (a
#     batch file run by Wine's cmd): the golden key scripts and long random games over many
#     rounds give the same trace as the Linux build byte for byte (but for the folder in the
#     music's open command, as Windows spells it), the same record file and the same
#     screenshots pixel for pixel; a trace and the tables written to standard output are the
#     same bytes as Linux's; a folder in the record's place moves the record to
#     %APPDATA%\ZANTHOR, said in one line; a folder named in other letters works;
#   - in a window on a virtual X server of its own: the title shows with its fonts, as the
#     Linux build draws it; F12 saves a picture in the Pictures folder; Esc saves and quits;
#     with no sound device one line says so and the game plays on; a replayed key script
#     plays to its end, saves the record the Linux build saves and logs the same keys; a
#     replay's run-time error shows no box; the close button saves and quits in the middle
#     of a round.
# Usage: windows_test.sh LINUX_BUILD WINDOWS_BUILD
# The Wine prefix lives in WINDOWS_BUILD/wine (made by the first run, kept for the next).
# Everything else goes into a folder of the temporary folder, removed at the end (KEEP=1
# keeps it); the Wine server and the X server are ended.
set -euo pipefail

LINUX=$(cd "${1:?usage: windows_test.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
WINDOWS=$(cd "${2:?usage: windows_test.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
VERSION=$(sed -n 's/^project(zanthor VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
ZIP=$WINDOWS/zanthor-$VERSION-windows-x64.zip
for need in "$WINE" "$WINESERVER" "$LINUX/zanthor" "$LINUX/zanthor_soak" "$ZIP" \
  "$WINDOWS/record_file_check.exe"; do
  [ -e "$need" ] || {
    echo "FAIL: no $need"
    exit 1
  }
done
for tool in Xvfb xdotool import convert compare unzip perl cc x86_64-w64-mingw32-objdump; do
  command -v "$tool" >/dev/null || {
    echo "FAIL: $tool is not installed"
    exit 1
  }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-windows.XXXXXX")
. "$SOURCE/tests/e2e/xvfb.sh"

# Wine: a prefix of our own, a home of its own (Wine links the user's folders, Pictures
# among them, into it), its server's socket in our folder, no menu entries, no .NET or HTML
# engine to install, no message but what the program writes, and no sound driver at all:
# the game meets no sound device, whatever driver the caller's environment names for SDL
# (CI names its dummy one for the Linux tests). Wine turns Windows' names of files into this
# machine's through the locale's encoding: UTF-8, so that every Windows name has one here.
unset SDL_AUDIODRIVER SDL_VIDEODRIVER
export WINEPREFIX=$WINDOWS/wine/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv="
export HOME=$WINDOWS/wine/home XDG_CONFIG_HOME=$WINDOWS/wine/home/.config
export XDG_DATA_HOME=$WINDOWS/wine/home/.local/share XDG_CACHE_HOME=$WINDOWS/wine/home/.cache
mkdir -p "$WORK/tmp" "$HOME"
export TMPDIR=$WORK/tmp
GAME_PID=
cleanup() {
  local status=$?
  [ "$status" = 0 ] || [ -z "$XVFB_PID" ] || xvfb_gone "$WORK" || true
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  # What the programs left in the prefix's user folders.
  rm -rf "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/ZANTHOR"
  rm -f "$HOME"/zanthor-*.png
  [ -n "${KEEP:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

. "$SOURCE/tests/e2e/checks.sh"
# win PATH: the path as Windows names it under Wine (drive Z: is the root folder).
win() { printf 'Z:%s' "${1//\//\\}"; }

# The prefix is made once (some seconds); the server then stays up for the whole test, so
# that every program starts in a fraction of a second.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot --init >"$WORK/wineboot.log" 2>&1 || {
    echo "FAIL: Wine cannot make its prefix:"
    sed 's/^/  /' "$WORK/wineboot.log"
    exit 1
  }
fi
"$WINESERVER" -p || true # (false when one is up already)

# --- the zip ------------------------------------------------------------------------------
GAME_DIR=$WORK/zip/zanthor-$VERSION-windows-x64
unzip -q "$ZIP" -d "$WORK/zip"
EXE=$GAME_DIR/zanthor.exe
missing=""
for f in zanthor.exe README.txt vorx.bmp vorxm.bmp back.bmp black.bmp zanthor-icon.bmp \
  Extend.wav bomb.wav shot.wav soul.wav bgm.mid fonts/URWBookman-Demi.otf \
  fonts/URWBookman-Light.otf fonts/zanthor-pmincho.ttf fonts/zanthor-pgothic.ttf \
  fonts/README.txt licences/SDL2.txt \
  licences/SDL2_ttf.txt licences/FreeType.txt licences/zlib.txt licences/mingw-w64-runtime.txt \
  licences/gcc-runtime.txt; do
  [ -s "$GAME_DIR/$f" ] || missing+=" $f"
done
[ -n "$(ls "$GAME_DIR/fonts/licences" 2>/dev/null)" ] || missing+=" fonts/licences/*"
[ -z "$missing" ] && pass "the zip holds the program, its data, fonts, licences and README" ||
  fail "the zip lacks$missing"
if [ "$(ls "$WORK/zip")" != "zanthor-$VERSION-windows-x64" ]; then
  fail "the zip holds more than its one folder: $(ls "$WORK/zip" | tr '\n' ' ')"
fi
size=$(stat -c %s "$ZIP")
[ "$size" -le $((12 * 1024 * 1024)) ] && pass "the zip is $size bytes (at most 12 MB)" ||
  fail "the zip is $size bytes, more than 12 MB"
cmp_data=""
for f in vorx.bmp vorxm.bmp back.bmp black.bmp zanthor-icon.bmp Extend.wav bomb.wav shot.wav \
  soul.wav bgm.mid; do
  cmp -s "$GAME_DIR/$f" "$LINUX/$f" || cmp_data+=" $f"
done
[ -z "$cmp_data" ] && pass "the pictures, sounds and tune are the Linux build's" ||
  fail "these differ from the Linux build's:$cmp_data"
# Only Windows' own DLLs: nothing to hunt for beside zanthor.exe.
dlls=$(x86_64-w64-mingw32-objdump -p "$EXE" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)
foreign=$(echo "$dlls" | sed 's/\.DLL$//' | grep -v -x -E 'ADVAPI32|GDI32|IMM32|KERNEL32|MSVCRT|OLE32|OLEAUT32|SETUPAPI|SHELL32|USER32|VERSION|WINMM' || true)
[ -z "$foreign" ] && pass "zanthor.exe needs only Windows' own DLLs" ||
  fail "zanthor.exe needs $(echo $foreign)"
# Its resources: the icon (with its group), the version, the manifest.
types=$(x86_64-w64-mingw32-objdump -p "$EXE" | sed -n 's/^[0-9a-f]\{3\}   Entry: ID: 0x0000\([0-9a-f]*\),.*/\1/p' | tr '\n' ' ')
[ "$types" = "03 0e 10 18 " ] && pass "zanthor.exe holds its icon, version and manifest" ||
  fail "zanthor.exe's resources are of the types $types, not icon, icon group, version, manifest"

# --- the record file's Windows side ------------------------------------------------------
mkdir -p "$WORK/record-check"
set +e
"$WINE" "$WINDOWS/record_file_check.exe" "$(win "$WORK/record-check")" >"$WORK/record-check.txt" 2>&1
status=$?
set -e
sed -e 's/^ok: /ok: the record file: /' -e 's/^FAIL: /FAIL: the record file: /' \
  "$WORK/record-check.txt" | tr -d '\r'
[ "$status" = 0 ] && grep -q '^ok:' "$WORK/record-check.txt" ||
  fail "the record file's checks ended with status $status"

# --- headless: the same game as Linux's -----------------------------------------------------
# The golden key scripts, and long random games; each build plays a case in a folder of its
# own with the pictures, sounds and tune: CASE/linux, CASE/windows.
add_golden_cases "$SOURCE"
add_random_cases "$LINUX/zanthor_soak" 600000 16 2 23 48 61 77 101 129 130 275

prepare() { # prepare CASE SIDE: the folder the side plays the case in
  local dir=$WORK/cases/$1/$2
  mkdir -p "$dir"
  for f in vorx.bmp vorxm.bmp back.bmp black.bmp Extend.wav bomb.wav shot.wav soul.wav bgm.mid; do
    cp "$LINUX/$f" "$dir/"
  done
  [ ! -e "$WORK/cases/$1/record" ] || cp "$WORK/cases/$1/record" "$dir/vorx.dat"
}

# Linux first: its trace says how long each random game is, and a screenshot is taken
# halfway through it.
for c in "${CASES[@]}"; do
  dir=$WORK/cases/$c
  if [ ! -s "$dir/shots" ]; then
    prepare "$c" measure
    mapfile -t args <"$dir/args"
    "$LINUX/zanthor" --headless --folder "$dir/measure" --input "$dir/script.keys" \
      --trace "$dir/measure/trace.jsonl" "${args[@]}" >/dev/null 2>&1 || true
    steps=$(wc -l <"$dir/measure/trace.jsonl")
    echo $((steps / 2 > 0 ? steps / 2 : 1)) >"$dir/shots"
    rm -rf "$dir/measure"
  fi
  prepare "$c" linux
  mapfile -t args <"$dir/args"
  for s in $(cat "$dir/shots"); do args+=(--screenshot "$s:$dir/linux/$s.png"); done
  set +e
  "$LINUX/zanthor" --headless --folder "$dir/linux" --input "$dir/script.keys" \
    --trace "$dir/linux/trace.jsonl" "${args[@]}" >"$dir/linux/out.txt" 2>"$dir/linux/err.txt"
  echo $? >"$dir/linux/status"
  set -e
done

# Windows: one batch file, run by Wine's cmd, plays every case in turn.
bat=$WORK/cases/run.bat
printf '@echo off\r\n' >"$bat"
for c in "${CASES[@]}"; do
  dir=$WORK/cases/$c
  prepare "$c" windows
  line="\"$(win "$EXE")\" --headless --folder \"$(win "$dir/windows")\""
  line+=" --input \"$(win "$dir/script.keys")\" --trace \"$(win "$dir/windows/trace.jsonl")\""
  while read -r a; do line+=" $a"; done <"$dir/args"
  for s in $(cat "$dir/shots"); do line+=" --screenshot $s:\"$(win "$dir/windows/$s.png")\""; done
  line+=" >\"$(win "$dir/windows/out.txt")\" 2>\"$(win "$dir/windows/err.txt")\""
  printf '%s\r\n' "$line" >>"$bat"
  printf '>"%s" echo %%ERRORLEVEL%%\r\n' "$(win "$dir/windows/status")" >>"$bat"
done
# Standard output carries bytes as they are: the tables, and a trace written there.
printf '"%s" --dump-tables >"%s"\r\n' "$(win "$EXE")" "$(win "$WORK/cases/tables.txt")" >>"$bat"
prepare golden-round_clear stdout
printf '"%s" --headless --folder "%s" --input "%s" --trace - >"%s"\r\n' "$(win "$EXE")" \
  "$(win "$WORK/cases/golden-round_clear/stdout")" \
  "$(win "$WORK/cases/golden-round_clear/script.keys")" \
  "$(win "$WORK/cases/golden-round_clear/stdout/trace.jsonl")" >>"$bat"
started=$(now_ms)
"$WINE" cmd /c "$(win "$bat")" >"$WORK/cases/cmd.log" 2>&1 || true
echo "note: zanthor.exe played ${#CASES[@]} scripts in one Wine process in $(($(now_ms) - started)) ms"

# The folder as each trace spells it (inside a JSON string) becomes <folder>.
json_folder() { perl -e 'my $s = shift; $s =~ s/\\/\\\\/g; print $s' "$1"; }
without_folder() { # without_folder FILE FOLDER: the file with the folder spelled <folder>
  F=$(json_folder "$2") perl -pe 's/\Q$ENV{F}\E/<folder>/g' "$1"
}
OPENED=0
for c in "${CASES[@]}"; do
  dir=$WORK/cases/$c
  l=$dir/linux
  w=$dir/windows
  lstatus=$(cat "$l/status")
  wstatus=$(tr -d ' \r\n' <"$w/status" 2>/dev/null || echo none)
  if [ "$lstatus" != "$wstatus" ]; then
    fail "$c: exit status $wstatus under Wine, $lstatus on Linux ($(head -c 300 "$w/err.txt" 2>/dev/null))"
    continue
  fi
  steps=$(wc -l <"$l/trace.jsonl")
  without_folder "$l/trace.jsonl" "$l" >"$l/trace.cmp"
  without_folder "$w/trace.jsonl" "$(win "$w")" >"$w/trace.cmp"
  if ! cmp -s "$l/trace.cmp" "$w/trace.cmp"; then
    first=$(cmp "$l/trace.cmp" "$w/trace.cmp" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
    fail "$c: the traces differ first at step ${first:-?} of $steps"
    continue
  fi
  # The folder shows in the music's open command only (where Windows writes its own name).
  with_folder=$({ grep -F -o '<folder>' "$w/trace.cmp" || true; } | wc -l)
  opens=$({ grep -F -o 'open \"<folder>\\bgm.mid\" type sequencer' "$w/trace.cmp" || true; } | wc -l)
  OPENED=$((OPENED + opens))
  if [ "$with_folder" != "$opens" ]; then
    fail "$c: the folder shows elsewhere than in the music's open command"
    continue
  fi
  if ! cmp -s "$l/vorx.dat" "$w/vorx.dat"; then
    fail "$c: the record files differ ($(od -An -tx1 "$l/vorx.dat") / $(od -An -tx1 "$w/vorx.dat"))"
    continue
  fi
  pictures=0
  ok=yes
  for s in $(cat "$dir/shots"); do
    if cmp -s "$l/$s.png" "$w/$s.png"; then
      pictures=$((pictures + 1))
    else
      d=$(compare -metric AE "$l/$s.png" "$w/$s.png" null: 2>&1 || true)
      if [ "$d" = 0 ]; then
        pictures=$((pictures + 1))
      else
        fail "$c: the screenshot after step $s differs in $d pixels"
        ok=no
      fi
    fi
  done
  without_folder "$l/err.txt" "$l" >"$l/err.cmp"
  F=$(win "$w") perl -pe 's/\Q$ENV{F}\E/<folder>/g' "$w/err.txt" >"$w/err.cmp"
  if ! cmp -s "$l/err.cmp" "$w/err.cmp"; then
    fail "$c: the messages differ: $(head -c 300 "$w/err.txt")"
    ok=no
  fi
  [ "$ok" = yes ] || continue
  rounds=$({ grep -o '"ROUND":"[0-9]*"' "$l/trace.jsonl" || true; } | sort -u | wc -l)
  pass "$c: $steps steps in $rounds round(s): the same trace, record ($(stat -c %s "$w/vorx.dat") bytes) and $pictures screenshot(s)"
done
[ "$OPENED" -gt 0 ] || fail "no run opened the music"
"$LINUX/zanthor" --dump-tables >"$WORK/cases/linux-tables.txt"
cmp -s "$WORK/cases/tables.txt" "$WORK/cases/linux-tables.txt" &&
  pass "--dump-tables writes the same bytes to standard output as on Linux" ||
  fail "--dump-tables writes other bytes than on Linux"
dir=$WORK/cases/golden-round_clear
without_folder "$dir/stdout/trace.jsonl" "$(win "$dir/stdout")" >"$dir/stdout/trace.cmp"
cmp -s "$dir/stdout/trace.cmp" "$dir/linux/trace.cmp" &&
  pass "--trace - writes the same trace to standard output as on Linux" ||
  fail "--trace - writes another trace to standard output than Linux's"

# A folder in the record's place: the record goes to %APPDATA%\ZANTHOR, said in one line.
dir=$WORK/in-the-way
mkdir -p "$dir/vorx.dat"
cp "$LINUX"/{vorx.bmp,vorxm.bmp,back.bmp,black.bmp} "$dir/"
printf '1 ctrl\n50\n1 esc\n' >"$dir/keys"
appdata=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/ZANTHOR
rm -rf "$appdata"
set +e
"$WINE" "$EXE" --headless --folder "$(win "$dir")" --input "$(win "$dir/keys")" >"$dir/out.txt" 2>&1
status=$?
set -e
lines=$(grep -c . "$dir/out.txt" || true)
if [ "$status" = 0 ] && [ "$(stat -c %s "$appdata/vorx.dat" 2>/dev/null)" = 8 ] && [ "$lines" = 1 ] &&
  grep -q 'it is kept in C:\\users\\.*\\AppData\\Roaming\\ZANTHOR\\vorx.dat$' "$dir/out.txt"; then
  pass "a folder in the record's place moves it to %APPDATA%\\ZANTHOR, in one line"
else
  fail "the record did not move to %APPDATA%\\ZANTHOR (status $status): $(cat "$dir/out.txt")"
fi
rm -rf "$appdata"

# An output that is a device, or one of the run's own files under another spelling (Windows'
# names know no case), is refused before anything is written: one line, status 2.
dir=$WORK/outputs
mkdir -p "$dir"
cp "$LINUX"/{vorx.bmp,vorxm.bmp,back.bmp,black.bmp} "$dir/"
printf '1 ctrl\n5\n' >"$dir/keys"
for output in "--screenshot|2:COM1|names a device" "--trace|nul.txt|names a device" \
  "--record|$(win "$dir")\\BACK.BMP|would write over a file of the game" \
  "--trace|$(win "$dir")/vorx.dat|would write over the record"; do
  IFS='|' read -r option value says <<<"$output"
  set +e
  "$WINE" "$EXE" --headless --folder "$(win "$dir")" --input "$(win "$dir/keys")" \
    "$option" "$value" >"$dir/out.txt" 2>&1
  status=$?
  set -e
  if [ "$status" = 2 ] && [ "$(grep -c . "$dir/out.txt")" = 1 ] && grep -q "$says" "$dir/out.txt" &&
    [ ! -e "$dir/vorx.dat" ] && cmp -s "$dir/back.bmp" "$LINUX/back.bmp"; then
    pass "$option $value is refused before anything is written"
  else
    fail "$option $value: status $status: $(cat "$dir/out.txt")"
  fi
done

# A player's folder may be named in any language: the program with its data and fonts in a
# folder of Japanese and accented letters and spaces plays a golden script as Linux does,
# with the record beside it.
far="$WORK/プレイヤー の ZANTHOR é"
cp -r "$GAME_DIR" "$far"
rm -f "$far/vorx.dat"
l=$WORK/cases/golden-round_clear/linux
set +e
"$WINE" "$far/zanthor.exe" --headless --input "$(win "$SOURCE/tests/fixtures/golden/round_clear.keys")" \
  --trace "$(win "$far/trace.jsonl")" --screenshot "250:$(win "$far/250.png")" >"$WORK/far.txt" 2>&1
status=$?
set -e
if [ "$status" = 0 ] && [ -s "$far/trace.jsonl" ]; then
  without_folder "$far/trace.jsonl" "$(win "$far")" >"$far/trace.cmp"
  if cmp -s "$far/trace.cmp" "$l/trace.cmp" && cmp -s "$far/vorx.dat" "$l/vorx.dat" &&
    cmp -s "$far/250.png" "$l/250.png"; then
    pass "from a folder named \"$(basename "$far")\": the same trace, record and screenshot"
  else
    fail "from a folder named \"$(basename "$far")\": the trace, record or screenshot differ"
  fi
else
  fail "from a folder named \"$(basename "$far")\": status $status: $(cat "$WORK/far.txt")"
fi

# --- in a window ----------------------------------------------------------------------------
if ! start_xvfb "$WORK" || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  fail "no virtual X server could be started"
  exit 1
fi
# A window asked to close as a window manager would (xdotool of this age cannot).
cc -o "$WORK/wm-close" "$SOURCE/tests/e2e/wm_close.c" -lX11

start_game() { # start_game LOG ARGS...: zanthor.exe from the unpacked zip, in a window
  local log=$1
  shift
  "$WINE" "$EXE" "$@" >"$log" 2>&1 &
  GAME_PID=$!
  if ! find_window 60; then
    fail "no window appeared ($(cat "$log"))"
    return 1
  fi
}
tap() { # tap KEY: held briefly, as a quick player would, in the focused window
  xdotool windowfocus "$WID" 2>/dev/null || true
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}
# The window's picture with the speed box blacked out (its border and caret are the live
# window's own).
without_box() { convert "$1" -fill black -draw "rectangle 0,168 56,185" "$2"; }
record() { stat -c %s "$GAME_DIR/vorx.dat" 2>/dev/null || echo none; }

# The title as the Linux build draws it, headless: the window's content is its top-left
# 626 x 448 pixels.
mkdir -p "$WORK/title"
cp "$LINUX"/{vorx.bmp,vorxm.bmp,back.bmp,black.bmp} "$WORK/title/"
printf '2\n1 esc\n' >"$WORK/title/keys"
"$LINUX/zanthor" --headless --folder "$WORK/title" --input "$WORK/title/keys" \
  --screenshot "1:$WORK/title/linux.png" >/dev/null 2>&1
convert "$WORK/title/linux.png" -crop 626x448+0+0 +repage "$WORK/title/linux-window.png"
without_box "$WORK/title/linux-window.png" "$WORK/title/linux-nobox.png"

# Title, F12, Esc; no sound device.
rm -f "$GAME_DIR/vorx.dat" "$HOME"/zanthor-*.png
log=$WORK/window-title.txt
if start_game "$log"; then
  xdotool windowfocus "$WID" 2>/dev/null || true
  deadline=$(($(now_ms) + 30000))
  d=unknown
  while [ "$(now_ms)" -lt "$deadline" ]; do
    import -window "$WID" "$WORK/title/window.png" 2>/dev/null || true
    if [ -s "$WORK/title/window.png" ]; then
      without_box "$WORK/title/window.png" "$WORK/title/window-nobox.png"
      d=$(compare -metric AE "$WORK/title/window-nobox.png" "$WORK/title/linux-nobox.png" null: 2>&1 || true)
      [ "$d" = 0 ] && break
    fi
    sleep 0.2
  done
  [ "$d" = 0 ] && pass "the title shows with its fonts, pixel for pixel as Linux draws it" ||
    fail "the window's title differs from Linux's in $d pixels"
  tap F12
  for _ in $(seq 100); do
    grep -q "screenshot saved" "$log" && break
    sleep 0.1
  done
  pic=$(ls "$HOME"/zanthor-*.png 2>/dev/null | head -1)
  if [ -n "$pic" ] && grep -q "screenshot saved to C:\\\\users\\\\.*\\\\Pictures\\\\$(basename "$pic")" "$log"; then
    without_box "$pic" "$WORK/title/f12-nobox.png"
    d=$(compare -metric AE "$WORK/title/f12-nobox.png" "$WORK/title/linux-nobox.png" null: 2>&1 || true)
    [ "$d" = 0 ] && pass "F12 saved the window's picture in the Pictures folder" ||
      fail "F12's picture differs from the window's in $d pixels"
  else
    fail "F12 saved no picture in the Pictures folder ($(cat "$log"))"
  fi
  rm -f "$HOME"/zanthor-*.png
  tap Escape
  wait_exit 30
  [ "$STATUS" = 0 ] && [ "$(record)" = 8 ] && pass "Esc saved the record and quit" ||
    fail "Esc: status $STATUS, record $(record)"
  quiet=$(grep -c '^zanthor: no sound (.*); the game plays on in silence$' "$log" || true)
  others=$(grep -v -c -e '^zanthor: no sound' -e '^zanthor: screenshot saved' "$log" || true)
  [ "$quiet" = 1 ] && [ "$others" = 0 ] &&
    pass "no sound device: one line, and the game played on in silence" ||
    fail "no sound device: $quiet such lines and $others others: $(cat "$log")"
fi

# A key script replayed in the window plays to its end: the same record and the same keys
# as the Linux build's headless run of it.
keys=$SOURCE/tests/fixtures/golden/round_clear.keys
mkdir -p "$WORK/replay"
cp "$LINUX"/{vorx.bmp,vorxm.bmp,back.bmp,black.bmp} "$WORK/replay/"
"$LINUX/zanthor" --headless --folder "$WORK/replay" --input "$keys" \
  --record "$WORK/replay/linux.keys" >/dev/null 2>&1
rm -f "$GAME_DIR/vorx.dat"
log=$WORK/window-replay.txt
if start_game "$log" --input "$(win "$keys")" --record "$(win "$WORK/replay/windows.keys")"; then
  wait_exit 120
  if [ "$STATUS" = 0 ] && cmp -s "$GAME_DIR/vorx.dat" "$WORK/replay/vorx.dat" &&
    cmp -s "$WORK/replay/windows.keys" "$WORK/replay/linux.keys"; then
    pass "a replayed script played to its end in the window: the same record and keys as Linux's"
  else
    fail "the replay: status $STATUS, record $(od -An -tx1 "$GAME_DIR/vorx.dat" 2>/dev/null)" \
      "(Linux: $(od -An -tx1 "$WORK/replay/vorx.dat")), keys" \
      "$(cmp "$WORK/replay/windows.keys" "$WORK/replay/linux.keys" 2>&1 || true) ($(cat "$log"))"
  fi
fi

# A run-time error in a replay shows no box, which nobody would click away: the line and
# status 1.
mkdir -p "$WORK/fatal"
cp "$LINUX"/{vorx.bmp,vorxm.bmp,black.bmp,Extend.wav,bomb.wav,shot.wav,soul.wav,bgm.mid} "$WORK/fatal/"
printf '1 ctrl\n100\n' >"$WORK/fatal/keys"
log=$WORK/window-fatal.txt
"$WINE" "$EXE" --folder "$(win "$WORK/fatal")" --input "$(win "$WORK/fatal/keys")" >"$log" 2>&1 &
GAME_PID=$!
wait_exit 60
said=$(grep -v '^zanthor: no sound' "$log" || true)
if [ "$STATUS" = 1 ] && [ "$(grep -c '^zanthor:' <<<"$said")" = 1 ] &&
  grep -q '^zanthor: Cannot load picture: .*back\.bmp' <<<"$said"; then
  pass "a replay's run-time error shows no box: the line and status 1"
else
  fail "a replay's run-time error: status $STATUS ($(cat "$log"))"
fi

# The close button in the middle of a round.
rm -f "$GAME_DIR/vorx.dat"
log=$WORK/window-close.txt
if start_game "$log"; then
  xdotool windowfocus "$WID" 2>/dev/null || true
  sleep 1
  tap Control_L
  sleep 1
  "$WORK/wm-close" "$WID"
  wait_exit 30
  [ "$STATUS" = 0 ] && [ "$(record)" = 8 ] && pass "the close button saved the record and quit" ||
    fail "the close button: status $STATUS, record $(record) ($(cat "$log"))"
fi

[ "$FAILED" = 0 ] && echo "every check passed" || echo "some checks FAILED"
exit "$FAILED"
