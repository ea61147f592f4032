#!/usr/bin/env bash
# Installs an arm64 package into a fresh arm64 Debian root made here, plays it there as a user
# would and purges it (tests/package/fresh_install.sh, run inside that root): the proof that
# its dependencies are met by arm64's own packages, that it installs, plays from any folder,
# keeps the record in the user's data folder and leaves nothing of itself behind. The root and
# how arm64 programs run in it: tests/arm64/emulated_root.sh.
#
#   tests/arm64/fresh_root_install.sh PACKAGE.deb
#
# Exits 77, saying why, when no such root can be made here (not root, tools missing, a kernel
# or a chroot that gives no such namespace); 1 when the package fails in it. Everything goes
# into one temporary folder, removed at the end (KEEP=1 keeps it).
set -euo pipefail

deb=$(readlink -f "${1:?usage: fresh_root_install.sh PACKAGE.deb}")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
[ -f "$deb" ] || { echo "FAIL: no $deb"; exit 1; }
. "$here/emulated_root.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-arm64-root.XXXXXX")
cleanup() {
  end_namespace
  [ -n "${KEEP:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
emulated_root_possible || {
  echo "skipped: no fresh arm64 root can be made here: $EMULATED_WHY"
  exit 77
}
root=$WORK/root
make_emulated_root "$root"

# The package and the installer's script go into the root's home.
mkdir -p "$root/root/zanthor-test"
cp "$deb" "$source_dir/tests/package/fresh_install.sh" "$root/root/zanthor-test/"
started=$(now)
set +e
in_emulated_root "$root" bash -c "apt-get update -q &&
  /root/zanthor-test/fresh_install.sh /root/zanthor-test/$(basename "$deb")" >"$WORK/install.log" 2>&1
status=$?
set -e
installed=$(($(now) - started))
if [ "$status" != 0 ]; then
  echo "FAIL: the package in a fresh arm64 root (status $status); the log ends:"
  tail -n 30 "$WORK/install.log" | sed 's/^/  /'
  exit 1
fi
# What the installer's script found, in a few lines.
grep -E '^zanthor [0-9.]+ [0-9]+ kB|^from /|^nothing of the package' "$WORK/install.log" | sed 's/^/  /'
echo "ok: installed into a fresh arm64 root with its dependencies, played there from two folders, purged leaving only the user's record (${installed} s under the emulator)"
