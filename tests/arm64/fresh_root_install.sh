#!/usr/bin/env bash
# Installs an arm64 package into a fresh arm64 Debian root made here, plays it there as a user
# would and purges it (tests/package/fresh_install.sh, run inside that root): the proof that
# its dependencies are met by arm64's own packages, that it installs, plays from any folder,
# keeps the record in the user's data folder and leaves nothing of itself behind.
#
#   tests/arm64/fresh_root_install.sh PACKAGE.deb
#
# debootstrap's first stage runs here; its second stage and everything in the root after it
# are arm64 programs, run by qemu-user-static. This machine hands no arm64 program to the
# emulator (it registers no binfmt_misc handler), and this test registers none for it: those
# steps run in a user namespace of their own (every user and group id mapped to itself), with
# their own mounts, processes and binfmt_misc (Linux 6.7 and later give each user namespace
# one of its own), where Debian's handler for arm64 (qemu-user-static's
# /usr/lib/binfmt.d/qemu-aarch64.conf) is registered. All of it ends with the namespace.
# The root's packages come from the archive this machine's apt reads arm64 packages from, for
# its own release: the versions the package was built against.
#
# Exits 77, saying why, when no such root can be made here (not root, tools missing, a kernel
# or a chroot that gives no such namespace); 1 when the package fails in it. Everything goes
# into one temporary folder, removed at the end (KEEP=1 keeps it).
set -euo pipefail

deb=$(readlink -f "${1:?usage: fresh_root_install.sh PACKAGE.deb}")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
binfmt=/usr/lib/binfmt.d/qemu-aarch64.conf
skip() {
  echo "skipped: no fresh arm64 root can be made here: $*"
  exit 77
}
[ -f "$deb" ] || { echo "FAIL: no $deb"; exit 1; }
[ "$(id -u)" = 0 ] || skip "it takes root (debootstrap makes the root's devices and owners)"
for tool in debootstrap unshare qemu-aarch64-static; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$binfmt" ] || skip "qemu-user-static has no $binfmt"
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# The archive's address for arm64 (the release itself), and every suite of the release
# that apt reads arm64 packages from here (its updates and security ones too).
targets=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Created-By: Packages' 'Architecture: arm64' 2>/dev/null | sort -u |
  awk -v c="$codename" '$2 == c || index($2, c "-") == 1')
mirror=$(awk -v c="$codename" '$2 == c { print $1; exit }' <<<"$targets")
[ -n "$codename" ] && [ -n "$mirror" ] ||
  skip "apt reads no arm64 packages of this release (${codename:-unknown}) here"

work=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-arm64-root.XXXXXX")
NS_PID=
cleanup() {
  end_namespace
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
# end_namespace: a namespace still running (this script cut short) is ended: its first
# process, whose end ends every process in it.
end_namespace() {
  [ -n "$NS_PID" ] || return 0
  local first
  for first in $(cat "/proc/$NS_PID/task/$NS_PID/children" 2>/dev/null); do
    kill -KILL "$first" 2>/dev/null || true
  done
  kill "$NS_PID" 2>/dev/null || true
  wait "$NS_PID" 2>/dev/null || true
  NS_PID=
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
root=$work/root
now() { date +%s; }

# in_namespace CMD...: CMD in the namespace described above. The namespace is made stopped (it
# waits on a FIFO) until its id maps are written from here: a user namespace's maps can only
# be written from outside it, by the one who may use the ids.
in_namespace() {
  local go=$work/go pid mine
  rm -f "$go"
  mkfifo "$go"
  unshare --user --mount --pid --fork --kill-child -- bash -c '
    read -r _ <"$1" || exit 125
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
      { echo "this kernel gives a user namespace no binfmt_misc of its own" >&2; exit 125; }
    cat "$2" >/proc/sys/fs/binfmt_misc/register ||
      { echo "the arm64 handler cannot be registered" >&2; exit 125; }
    shift 2
    exec "$@"' bash "$go" "$binfmt" "$@" &
  pid=$!
  NS_PID=$pid
  mine=$(readlink /proc/self/ns/user)
  for _ in $(seq 500); do
    [ "$(readlink "/proc/$pid/ns/user" 2>/dev/null || echo "$mine")" != "$mine" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if ! { echo '0 0 4294967295' >"/proc/$pid/uid_map" && echo '0 0 4294967295' >"/proc/$pid/gid_map"; } 2>/dev/null; then
    end_namespace
    rm -f "$go"
    echo "no user namespace could be made (inside a chroot, or with user namespaces off)" >&2
    return 125
  fi
  echo go >"$go"
  local status=0
  wait "$pid" || status=$?
  NS_PID=
  rm -f "$go"
  return "$status"
}

# (The last line says why, in our words: unshare's own comes before it.)
why=$(in_namespace true 2>&1) || skip "$(tail -n 1 <<<"${why:-no user namespace with a binfmt_misc of its own}")"

echo "making a fresh arm64 root of $codename from $mirror"
started=$(now)
debootstrap --foreign --arch=arm64 --variant=minbase "$codename" "$root" "$mirror" \
  >"$work/first-stage.log" 2>&1 || {
  echo "FAIL: debootstrap's first stage:"
  tail -n 20 "$work/first-stage.log" | sed 's/^/  /'
  exit 1
}
first=$(($(now) - started))
# (container=lxc: debootstrap then makes no device nodes, which a user namespace may not; the
# first stage made them.)
in_namespace env container=lxc chroot "$root" /debootstrap/debootstrap --second-stage \
  >"$work/second-stage.log" 2>&1 || {
  echo "FAIL: debootstrap's second stage, under the emulator:"
  tail -n 20 "$work/second-stage.log" | sed 's/^/  /'
  exit 1
}
second=$(($(now) - started - first))
echo "ok: a fresh arm64 root of $(du -sm "$root" | cut -f1) MB: debootstrap's first stage in ${first} s, its second under the emulator in ${second} s"

# The root reads the archive as this machine does; the package and the installer's script go
# into its root's home.
awk '{ suites[$1 " " $2] = suites[$1 " " $2] " " $3 }
     END { for (s in suites) print "deb " s suites[s] }' <<<"$targets" | sort >"$root/etc/apt/sources.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/root/zanthor-test"
cp "$deb" "$source_dir/tests/package/fresh_install.sh" "$root/root/zanthor-test/"
started=$(now)
set +e
in_namespace bash -c 'mount -t proc proc "$1/proc" && exec chroot "$1" /usr/bin/env -i \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  bash -c "apt-get update -q && /root/zanthor-test/fresh_install.sh /root/zanthor-test/$2"' \
  bash "$root" "$(basename "$deb")" >"$work/install.log" 2>&1
status=$?
set -e
installed=$(($(now) - started))
if [ "$status" != 0 ]; then
  echo "FAIL: the package in a fresh arm64 root (status $status); the log ends:"
  tail -n 30 "$work/install.log" | sed 's/^/  /'
  exit 1
fi
# What the installer's script found, in a few lines.
grep -E '^zanthor [0-9.]+ [0-9]+ kB|^from /|^nothing of the package' "$work/install.log" | sed 's/^/  /'
echo "ok: installed into a fresh arm64 root with its dependencies, played there from two folders, purged leaving only the user's record (${installed} s under the emulator)"
