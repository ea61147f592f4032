#!/usr/bin/env bash
# Every include points down. The layers, bottom up, with the folders under src/ that hold
# each and the layers each may include (itself and the ones below it); the build keeps the
# same rule (cmake/layers.cmake: each library sees only its own headers and those of the
# libraries it links), this states it in one table and names every include that breaks it.
# Only the SDL platform knows SDL, and only the platform knows the operating system.
#
#   include_graph_test.sh SOURCE_FOLDER
set -euo pipefail
cd "${1:?usage: include_graph_test.sh SOURCE_FOLDER}/src"

# layer     folders and files (prefixes of paths under src/)             may include
layers='
base       lib/base/                                                     base
surfaces   lib/surfaces/                                                 surfaces base
window     lib/window/                                                   window surfaces base
sound      lib/sound_engine/                                             sound
platform   platform/platform.h platform/random.h platform/record/ platform/music/ platform/media/ platform/system/ platform/keys/   platform window surfaces base
headless   platform/headless/                                            headless platform window surfaces base
sdl        platform/sdl/                                                 sdl platform sound window surfaces base
game       game/ data/ render/ screens/ audio/                           game platform window surfaces base
app        app/ version.h                                                app game headless sdl platform sound window surfaces base
'

# The layer a path under src/ belongs to (empty for none): a folder holds everything under
# it, a header its own source file too.
layer_of() {
  local name rest part
  while read -r name rest; do
    [ -n "$name" ] || continue
    for part in $rest; do
      if [[ ($part == */ && $1 == "$part"*) || ($part == *.h && ${1%.*}.h == "$part") ]]; then
        echo "$name"
        return
      fi
    done
  done <<<"$layers"
}
# The layers a layer may include.
allowed() { awk -v l="$1" '$1 == l { for (i = 2; i <= NF; i++) if ($i !~ /[\/.]/) print $i }' <<<"$layers"; }

failed=0
say() {
  echo "$1: $2"
  failed=1
}

while read -r f; do
  own=$(layer_of "$f")
  if [ -z "$own" ]; then
    say "$f" "a file in no layer of the house"
    continue
  fi
  may=$(allowed "$own")
  while read -r inc; do
    [ -n "$inc" ] || continue
    to=$(layer_of "$inc")
    if [ -z "$to" ]; then
      say "$f" "includes \"$inc\", which is in no layer"
    elif ! grep -qx "$to" <<<"$may"; then
      say "$f" "includes \"$inc\": the $own layer does not see the $to layer"
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f")
  if [ "$own" != sdl ] && grep -q '^#include <SDL' "$f"; then
    say "$f" "includes $(grep -m1 '^#include <SDL' "$f"): only the SDL platform knows SDL"
  fi
  if [[ $own != platform && $own != headless && $own != sdl && $own != app ]] &&
    grep -qE '^#include <(unistd|windows|emscripten|fcntl|dlfcn|pthread|sys/)' "$f"; then
    say "$f" "includes the operating system's headers: only the platform knows the system"
  fi
done < <(find . -name '*.h' -o -name '*.cpp' -o -name '*.inc' | sed 's|^\./||' | sort)

if [ "$failed" = 0 ]; then echo "every include points down"; fi
exit "$failed"
