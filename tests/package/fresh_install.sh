#!/usr/bin/env bash
# Installs the Debian package on a throwaway machine, plays it as a user would, and purges
# it again: the proof that it installs with its dependencies, runs from any folder, keeps
# the record in the user's data folder and leaves nothing of itself behind. As root, on a
# fresh root made for it (it installs and removes packages and adds the user "player"):
#
#   fresh-machine.sh REPO 'bash -c "./setup.sh deb && tests/package/fresh_install.sh build-deb/zanthor_*.deb"'
set -euo pipefail

deb=$(readlink -f "${1:?usage: fresh_install.sh PACKAGE.deb}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step() { printf '\n== %s\n' "$*"; }

# Every path on the machine but the ones that change by themselves (logs, caches, apt's
# and dpkg's own books, the project's checkout, the temporary folders).
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/tmp -o -path /var/log -o -path /var/cache/apt -o -path /var/cache/debconf \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /root \) -prune -o -print | sort
}
as_player() { runuser -l player -c "$1"; }  # a login shell, with the user's PATH

id player >/dev/null 2>&1 || useradd --create-home player
# man-db makes its cache on its first run, which the package's manual page would trigger.
if command -v mandb >/dev/null; then mandb --quiet; fi
snapshot >"$work/before"

step "apt-get install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb"
dpkg-query -W -f='${Package} ${Version} ${Installed-Size} kB, depends on ${Depends}\n' zanthor

step "the user's PATH finds it (the menu entry runs \"zanthor\")"
as_player 'command -v zanthor; cd / && zanthor --version'

step "a headless key script from two folders"
for dir in / /tmp; do
  as_player "cd $dir && printf '1 ctrl\n30\n' | zanthor --headless --input - --trace /tmp/t.jsonl"
  lines=$(wc -l </tmp/t.jsonl)
  [ "$lines" -ge 31 ] || { echo "a short trace from $dir: $lines lines"; exit 1; }
  # The second line opens the tune: from the package's data folder.
  sed -n 2p /tmp/t.jsonl | grep -q 'open \\"/usr/share/games/zanthor\\\\bgm.mid\\"' ||
    { echo "the tune is not opened from /usr/share/games/zanthor:"; sed -n 2p /tmp/t.jsonl; exit 1; }
  echo "from $dir: $lines steps, data from /usr/share/games/zanthor"
  rm /tmp/t.jsonl
done

step "the record is in the user's data folder"
record=/home/player/.local/share/zanthor/vorx.dat
ls -l "$record"
[ "$(stat -c %s "$record")" = 8 ] || { echo "the record is not 8 bytes"; exit 1; }
[ "$(stat -c %U "$record")" = player ] || { echo "the record is not the user's"; exit 1; }
[ ! -e /usr/share/games/zanthor/vorx.dat ] || { echo "a record in the package's folder"; exit 1; }
as_player 'printf "1 esc\n" | XDG_DATA_HOME=$HOME/elsewhere zanthor --headless --input -'
ls -l /home/player/elsewhere/zanthor/vorx.dat
as_player 'rm -r $HOME/elsewhere'

step "apt-get purge zanthor, then its dependencies"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q zanthor
DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -q
snapshot >"$work/after"
if dpkg-query -W zanthor >/dev/null 2>&1; then echo "dpkg still knows zanthor"; exit 1; fi

step "what differs from the file list before the install"
# Only the record may stay: a package never removes what its users made in their homes.
diff "$work/before" "$work/after" >"$work/diff" || true
cat "$work/diff"
unexpected=$(grep -v -x -E '> /home/player/\.local(/share(/zanthor(/vorx\.dat)?)?)?' "$work/diff" |
  grep -E '^[<>]' || true)
[ -z "$unexpected" ] || { echo "left behind or lost:"; echo "$unexpected"; exit 1; }
echo "nothing of the package is left; the user's record stays in their data folder"
