#!/usr/bin/env bash
# Every include points down (docs/ARCHITECTURE.md):
#   app (main, app, options)  ->  the game's procedures  ->  the platform's interface
#   app  ->  the platforms (sdl/, headless/)  ->  the drawing library, the sound engine
#   ->  the game's base types (game/text.h, fixed_array.h, runtime_error.h)
# This reads the includes of every source file and names each one that points anywhere
# else. Usage: include_graph_test.sh SOURCE_FOLDER
set -euo pipefail
cd "${1:?usage: include_graph_test.sh SOURCE_FOLDER}/src"

failed=0
say() {
  echo "$1: includes \"$2\" ($3)"
  failed=1
}

# The project's own includes of a file, one a line.
includes() { sed -n 's/^#include "\([^"]*\)".*/\1/p' "$1"; }
is_base() { [[ $1 =~ ^game/(text|fixed_array|runtime_error)\.h$ ]]; }

for f in $(find . -name '*.h' -o -name '*.cpp' -o -name '*.inc' | sed 's|^\./||' | sort); do
  own=${f%.*}.h
  first=$(includes "$f" | head -n 1)
  while read -r inc; do
    [ -n "$inc" ] || continue
    case $f in
      main.cpp | app.* | options.*) ;;  # the app knows everything
      sound/*)
        [[ $inc == sound/* ]] || say "$f" "$inc" "the sound engine knows neither the game nor the platform"
        ;;
      game/text.* | game/fixed_array.h | game/runtime_error.*)
        is_base "$inc" || say "$f" "$inc" "the base types stand on nothing of the project"
        ;;
      render/*)
        if [ "$first" = "$own" ] || [[ $f == *.h ]]; then
          # The drawing library: its headers and the files that carry them out.
          [[ $inc == render/* ]] || is_base "$inc" ||
            say "$f" "$inc" "the drawing library knows neither the game object nor the platform"
        else
          # The game's drawing procedures: members of the game object.
          [[ $inc =~ ^(game|render)/ || $inc == platform/platform.h ]] ||
            say "$f" "$inc" "a game procedure reaches the machine only through platform.h"
        fi
        ;;
      platform/headless/*)
        [[ $inc =~ ^(platform/headless|render|sound)/ ]] || is_base "$inc" ||
          [[ $inc =~ ^platform/[a-z_]+\.h$ ]] ||
          say "$f" "$inc" "the headless platform knows neither the game nor the window's platform"
        ;;
      platform/sdl/*)
        [[ $inc =~ ^(platform/sdl|render|sound)/ ]] || is_base "$inc" ||
          [[ $inc =~ ^platform/[a-z_]+\.h$ ]] ||
          say "$f" "$inc" "the window's platform knows neither the game nor the headless platform"
        ;;
      platform/*)
        [[ $inc =~ ^platform/[a-z_]+\.h$ || $inc == render/* || $inc == sound/* ]] || is_base "$inc" ||
          say "$f" "$inc" "the platform's own parts know neither the game nor a platform of theirs"
        ;;
      game/* | data/* | screens/* | audio/*)
        [[ $inc =~ ^(game|data|render)/ || $inc == platform/platform.h ]] ||
          say "$f" "$inc" "a game procedure reaches the machine only through platform.h"
        ;;
      *) say "$f" "$inc" "a file in no known part of the house" ;;
    esac
  done < <(includes "$f")
  # Only the window's platform knows SDL.
  if [[ $f != platform/sdl/* ]] && grep -q '^#include <SDL' "$f"; then
    say "$f" "$(grep -m1 '^#include <SDL' "$f")" "only the window's platform knows SDL"
  fi
done

if [ "$failed" = 0 ]; then echo "every include points down"; fi
exit "$failed"
