#!/usr/bin/env bash
# Builds the Debian package from the sources in a folder of its own and checks it as the
# distribution checks its own: lintian, appstreamcli and desktop-file-validate, then what
# the package holds (every path in Debian's places for a game, nothing else, no trace of
# the build) and its control fields (the libraries the program loads and the fonts it
# draws with as dependencies, one version everywhere).
#
#   tests/package/package_test.sh SOURCE_DIR             build it anew, for this machine
#   tests/package/package_test.sh SOURCE_DIR DEB_BUILD   check the packages a build made
#                                                        (./setup.sh deb arm64's, for one)
#
# A package for another architecture is checked alike; its program runs under the
# processor's user-mode emulator (qemu-user-static). Exits 77 (skipped) when the packaging
# tools are not installed (./setup.sh deb installs them). Leaves nothing behind: everything
# it makes is in one temporary folder.
set -euo pipefail

src=$(cd "${1:?usage: package_test.sh SOURCE_DIR [DEB_BUILD]}" && pwd)
given=${2:-}
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian appstreamcli \
            desktop-file-validate hardening-check python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "package test: $tool is missing (./setup.sh deb installs it); skipped"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ -z "$given" ]; then
  # --- Build it as ./setup.sh deb does. ------------------------------------------------
  build=$work/build
  out=$work/out
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTHOR_WERROR=ON \
    -DZANTHOR_DEB=ON -DZANTHOR_TESTS=OFF -DZANTHOR_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
  cmake --build "$build" -j "${ZANTHOR_PACKAGE_JOBS:-4}" >"$work/build.log" 2>&1 ||
    { tail -n 50 "$work/build.log"; exit 1; }
  (cd "$build" && cpack -B "$out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
else
  # --- The packages a build made, where it made them. ----------------------------------
  build=$(cd "$given" && pwd)
  out=$build
fi
# What the build says of itself: the package's architecture and the binutils for it.
cpack_value() { sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$build/CPackConfig.cmake"; }
arch=$(cpack_value CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
objcopy=$(cpack_value CPACK_ZANTHOR_OBJCOPY)
[ -n "$arch" ] && [ -n "$objcopy" ] || { echo "FAIL: $build/CPackConfig.cmake is not a package's" >&2; exit 1; }
# The program of another architecture runs under its emulator, with that architecture's
# libraries (multiarch's folders under /).
run=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  qemu=qemu-$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)-static
  command -v "$qemu" >/dev/null ||
    { echo "FAIL: an $arch package's program runs here under $qemu (qemu-user-static)" >&2; exit 1; }
  run=("$qemu" -L /)
fi
multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)

version=$(sed -n 's/^project(zanthor VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
deb=$out/zanthor_${version}_${arch}.deb
dbgsym=$out/zanthor-dbgsym_${version}_${arch}.deb
for f in "$deb" "$dbgsym"; do
  [ -f "$f" ] || { echo "FAIL: no $f; cpack made:" >&2; ls "$out" >&2; exit 1; }
done
root=$work/root
dpkg-deb -x "$deb" "$root"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes${run[*]:+ (its program run by ${run[0]})}"

# --- The distribution's checks. ----------------------------------------------------------
# Every tag lintian knows, down to the pedantic ones; an error or a warning fails.
# (Its own temporary files go into our folder: it leaves some behind.)
TMPDIR=$work lintian --display-info --pedantic --display-experimental --fail-on error,warning \
  "$deb" "$dbgsym" >"$work/lintian.log" 2>&1 || fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
grep -v 'root privileges' "$work/lintian.log" | sed 's/^/lintian: /' || true
metainfo=$root/usr/share/metainfo/invalid.zanthor.Zanthor.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metadata at ${metainfo#"$root"}"
# --no-net: the screenshot's address is where a release puts it, not reachable from here.
appstreamcli validate --no-net "$metainfo" >"$work/as.log" 2>&1 || fail "appstreamcli validate: $(cat "$work/as.log")"
# The tree as installed: the metadata's launchable, desktop file and icons must agree.
appstreamcli validate-tree --no-net "$root" >"$work/tree.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/tree.log")"
desktop=$root/usr/share/applications/zanthor.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate has hints: $out"

# --- What the package holds. -------------------------------------------------------------
expected=(
  ./usr/games/zanthor
  ./usr/share/applications/zanthor.desktop
  ./usr/share/doc/zanthor/changelog.gz
  ./usr/share/doc/zanthor/copyright
  ./usr/share/games/zanthor/{Extend.wav,bomb.wav,shot.wav,soul.wav,bgm.mid}
  ./usr/share/games/zanthor/{vorx.bmp,vorxm.bmp,back.bmp,black.bmp,zanthor-icon.bmp}
  ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/zanthor.png
  ./usr/share/icons/hicolor/scalable/apps/zanthor.svg
  ./usr/share/man/man6/zanthor.6.gz
  ./usr/share/metainfo/invalid.zanthor.Zanthor.metainfo.xml
)
dpkg-deb -c "$deb" >"$work/contents"
# Each line: mode owner size date time path.
got_files=$(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort)
want_files=$(printf '%s\n' "${expected[@]}" | sort)
[ "$got_files" = "$want_files" ] ||
  fail "the files differ from the expected ones:$(diff <(echo "$want_files") <(echo "$got_files") | grep '^[<>]')"
awk '{ print $6 }' "$work/contents" | grep -E '^\./usr/local(/|$)|^\./(etc|opt|home|tmp|var)(/|$)' &&
  fail "paths outside /usr's own folders (above)"
# root owns everything; folders and the program 0755, every other file 0644.
awk '$2 != "root/root" { print "owner: " $0 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "folder mode: " $0 }
     $1 ~ /^-/ && $6 == "./usr/games/zanthor" && $1 != "-rwxr-xr-x" { print "program mode: " $0 }
     $1 ~ /^-/ && $6 != "./usr/games/zanthor" && $1 != "-rw-r--r--" { print "file mode: " $0 }
     $1 !~ /^[-d]/ { print "neither file nor folder: " $0 }' "$work/contents" >"$work/modes"
[ -s "$work/modes" ] && fail "ownership and modes: $(cat "$work/modes")"
# No trace of where it was built: neither the sources' nor the build's folder, in any
# file (the compressed ones unpacked).
while IFS= read -r -d '' f; do
  if [[ $f == *.gz ]]; then gzip -dc "$f"; else cat "$f"; fi |
    grep -a -q -F -e "$src" -e "$work" -e "$build" && fail "${f#"$root"} names a build folder"
done < <(find "$root" -type f -print0)
# Every object of the program was compiled with the distribution's flags: hardened, its build
# paths mapped away (hardening-check, below, sees only some of that in the binary).
python3 - "$build/compile_commands.json" >"$work/flags.txt" <<'PY' ||
import json, sys
wanted = ["-D_FORTIFY_SOURCE=", "-fstack-protector-strong", "-ffile-prefix-map="]
for entry in json.load(open(sys.argv[1])):
    command = entry.get("command") or " ".join(entry["arguments"])
    missing = [flag for flag in wanted if flag not in command]
    if missing:
        print(entry["file"], "lacks", " ".join(missing))
PY
  fail "the compile commands could not be read"
[ -s "$work/flags.txt" ] && fail "objects built without the distribution's flags: $(head -n 5 "$work/flags.txt")"
# Control-flow protection only where the release's own programs have it (Debian 12's do not:
# its start-up files lack it, so no program linked there can show it), and hardening-check
# knows it only as x86's (IBT and shadow stacks): another architecture's is not looked for.
cf=()
[ -z "${run[*]}" ] && hardening-check /bin/ls 2>/dev/null | grep -q 'Control flow integrity: yes' ||
  cf=(--nocfprotection)
out=$(hardening-check "${cf[@]}" "$root/usr/games/zanthor" 2>&1) || fail "hardening-check: $out"
# The debugging information: in zanthor-dbgsym, under the program's build ID, without the
# build's paths; the program itself stripped, with the link to it.
build_id=$(LC_ALL=C readelf -n "$root/usr/games/zanthor" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
[ "$(dpkg-deb -f "$dbgsym" Build-Ids)" = "$build_id" ] ||
  fail "zanthor-dbgsym holds the build IDs $(dpkg-deb -f "$dbgsym" Build-Ids), not $build_id"
[ "$(dpkg-deb -f "$dbgsym" Depends)" = "zanthor (= $version)" ] ||
  fail "zanthor-dbgsym depends on $(dpkg-deb -f "$dbgsym" Depends)"
dbg_root=$work/dbgsym
dpkg-deb -x "$dbgsym" "$dbg_root"
debug=$dbg_root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
if [ -f "$debug" ] && "$objcopy" --decompress-debug-sections "$debug" "$work/plain.debug"; then
  grep -a -q -F -e "$src" -e "$work" -e "$build" "$work/plain.debug" && fail "the debugging information names a build folder"
  LC_ALL=C readelf -S "$work/plain.debug" 2>/dev/null | grep -q '\.debug_info' || fail "no debugging information in $debug"
else
  fail "zanthor-dbgsym has no ${debug#"$dbg_root"}"
fi
file -b "$root/usr/games/zanthor" | grep -q ', stripped' || fail "the program is not stripped"
LC_ALL=C readelf -S "$root/usr/games/zanthor" | grep -q '\.gnu_debuglink' ||
  fail "the program has no link to its debugging information"
# The program was built to look for its data where the package puts it.
grep -q -E 'ZANTHOR_INSTALLED_DATA_DIR=[\"]+/usr/share/games/zanthor[\"]+ ' \
  "$build/compile_commands.json" ||
  fail "the program was not built to look in /usr/share/games/zanthor"
# Each icon is as large as its folder says (the PNG header's width and height).
for dir in "$root"/usr/share/icons/hicolor/*x[0-9]*; do
  size=${dir##*/}
  png=$dir/apps/zanthor.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png: not a PNG"
  w=$(od -An -j16 -N4 -tu1 "$png" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  h=$(od -An -j20 -N4 -tu1 "$png" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  [ "${w}x${h}" = "$size" ] || fail "the $size icon is ${w}x${h}"
done

# --- The control fields. -----------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zanthor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Installed-Size)" ] || fail "no Installed-Size"
# Depends as a list of package names (versions and alternatives aside).
depends=$(field Depends | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | sed '/^$/d' | sort -u)
for font in fonts-urw-base35 fonts-ipafont-mincho fonts-ipafont-gothic; do
  grep -qx "$font" <<<"$depends" || fail "Depends lacks $font"
done
# Every library the program loads comes from a package it depends on, with a version.
libs=$(LC_ALL=C readelf -d "$root/usr/games/zanthor" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$libs" ] || fail "readelf found no libraries"
for lib in $libs; do
  # The package architecture's own copy, in its multiarch folder.
  path=
  for d in "/lib/$multiarch" "/usr/lib/$multiarch"; do
    [ -e "$d/$lib" ] && path=$d/$lib && break
  done
  [ -n "$path" ] || { fail "$lib is not installed here for $arch"; continue; }
  # dpkg knows each file by the path its package gave, with or without /usr in front.
  owner=
  for p in "$path" "$(readlink -f "$path")"; do
    for q in "$p" "${p#/usr}" "/usr$p"; do
      owner=$(dpkg -S "$q" 2>/dev/null | sed -n 1p) && break 2
    done
  done
  owner=${owner%%:*}
  grep -qx "$owner" <<<"$depends" || fail "$lib comes from $owner, which Depends lacks"
  field Depends | tr ',' '\n' | sed 's/^ *//' | awk -v o="$owner (>= " 'index($0, o) == 1 { n++ }
    END { exit n ? 0 : 1 }' || fail "Depends has no version for $owner"
done

# --- One version everywhere. -------------------------------------------------------------
program_version=$(cd / && "${run[@]}" "$root/usr/games/zanthor" --version)
[ "$program_version" = "zanthor $version" ] || fail "--version says \"$program_version\""
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | sed -n 1p)
[ "$release" = "$version" ] || fail "the newest release in the metadata is $release"
changelog=$(gzip -dc "$root/usr/share/doc/zanthor/changelog.gz" | sed -n '1s/^zanthor (\([^)]*\)).*/\1/p')
[ "$changelog" = "$version" ] || fail "the changelog's newest entry is $changelog"
man_version=$(gzip -dc "$root/usr/share/man/man6/zanthor.6.gz" | sed -n 's/^\.TH .*"zanthor \([^"]*\)".*/\1/p')
[ "$man_version" = "$version" ] || fail "the manual page is of version $man_version"

# --- The packaged program plays, from its packaged data. ------------------------------------
# (Installed, it finds that folder itself; here it is told where the unpacked copy is.)
game=$work/game
if cp -r "$root/usr/share/games/zanthor" "$game" &&
  printf '1 ctrl\n30\n' | (cd / && "${run[@]}" "$root/usr/games/zanthor" --headless --folder "$game" \
    --input - --trace "$work/trace.jsonl"); then
  [ "$(wc -l <"$work/trace.jsonl")" -ge 31 ] || fail "a short trace: $(wc -l <"$work/trace.jsonl") lines"
else
  fail "the packaged program does not play from its packaged data"
fi

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failed" >&2
  exit 1
fi
echo "package test: passed"
