# A fresh arm64 Debian root made on this machine, and arm64 programs run in it (sourced by
# the scripts beside it). debootstrap's first stage runs here; its second stage and everything
# in the root after it are arm64 programs, run by qemu-user-static. This machine hands no
# arm64 program to the emulator (it registers no binfmt_misc handler), and these scripts
# register none for it: those steps run in a user namespace of their own (every user and group
# id mapped to itself), with their own mounts, processes and binfmt_misc (Linux 6.7 and later
# give each user namespace one of its own), where Debian's handler for arm64
# (qemu-user-static's /usr/lib/binfmt.d/qemu-aarch64.conf) is registered. All of it ends with
# the namespace. The root's packages come from the archive this machine's apt reads arm64
# packages from, for its own release.
#
#   emulated_root_possible          false when no root can be made here, EMULATED_WHY saying why
#   make_emulated_root ROOT         the root, made in the folder ROOT (as root)
#   in_emulated_root ROOT CMD...    CMD run in it as its root user, with a clean environment
#   end_namespace                   ends a namespace still running (for an EXIT trap)
# They keep their FIFO in the folder WORK, which the sourcing script makes and removes.

EMULATED_BINFMT=/usr/lib/binfmt.d/qemu-aarch64.conf
EMULATED_TARGETS=
EMULATED_MIRROR=
EMULATED_RELEASE=
EMULATED_WHY=
NS_PID=

emulated_root_possible() {
  EMULATED_WHY=
  if [ "$(id -u)" != 0 ]; then
    EMULATED_WHY="it takes root (debootstrap makes the root's devices and owners)"
    return 1
  fi
  local tool
  for tool in debootstrap unshare qemu-aarch64-static; do
    command -v "$tool" >/dev/null || { EMULATED_WHY="$tool is not installed"; return 1; }
  done
  [ -f "$EMULATED_BINFMT" ] || { EMULATED_WHY="qemu-user-static has no $EMULATED_BINFMT"; return 1; }
  EMULATED_RELEASE=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  # The archive's address for arm64 (the release itself), and every suite of the release
  # that apt reads arm64 packages from here (its updates and security ones too).
  EMULATED_TARGETS=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Created-By: Packages' 'Architecture: arm64' 2>/dev/null | sort -u |
    awk -v c="$EMULATED_RELEASE" '$2 == c || index($2, c "-") == 1')
  EMULATED_MIRROR=$(awk -v c="$EMULATED_RELEASE" '$2 == c { print $1; exit }' <<<"$EMULATED_TARGETS")
  if [ -z "$EMULATED_RELEASE" ] || [ -z "$EMULATED_MIRROR" ]; then
    EMULATED_WHY="apt reads no arm64 packages of this release (${EMULATED_RELEASE:-unknown}) here"
    return 1
  fi
  # (The last line says why, in our words: unshare's own comes before it.)
  local why
  why=$(in_namespace true 2>&1) || {
    EMULATED_WHY=$(tail -n 1 <<<"${why:-no user namespace with a binfmt_misc of its own}")
    return 1
  }
}

# end_namespace: a namespace still running (its script cut short) is ended: its first process,
# whose end ends every process in it.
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

# in_namespace CMD...: CMD in the namespace described above. The namespace is made stopped (it
# waits on a FIFO) until its id maps are written from here: a user namespace's maps can only
# be written from outside it, by the one who may use the ids.
in_namespace() {
  local go=$WORK/go pid mine
  rm -f "$go"
  mkfifo "$go"
  unshare --user --mount --pid --fork --kill-child -- bash -c '
    read -r _ <"$1" || exit 125
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
      { echo "this kernel gives a user namespace no binfmt_misc of its own" >&2; exit 125; }
    cat "$2" >/proc/sys/fs/binfmt_misc/register ||
      { echo "the arm64 handler cannot be registered" >&2; exit 125; }
    shift 2
    exec "$@"' bash "$go" "$EMULATED_BINFMT" "$@" &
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

now() { date +%s; }

make_emulated_root() {
  local root=$1 started first second
  echo "making a fresh arm64 root of $EMULATED_RELEASE from $EMULATED_MIRROR"
  started=$(now)
  debootstrap --foreign --arch=arm64 --variant=minbase "$EMULATED_RELEASE" "$root" \
    "$EMULATED_MIRROR" >"$WORK/first-stage.log" 2>&1 || {
    echo "FAIL: debootstrap's first stage:"
    tail -n 20 "$WORK/first-stage.log" | sed 's/^/  /'
    return 1
  }
  first=$(($(now) - started))
  # (container=lxc: debootstrap then makes no device nodes, which a user namespace may not;
  # the first stage made them.)
  in_namespace env container=lxc chroot "$root" /debootstrap/debootstrap --second-stage \
    >"$WORK/second-stage.log" 2>&1 || {
    echo "FAIL: debootstrap's second stage, under the emulator:"
    tail -n 20 "$WORK/second-stage.log" | sed 's/^/  /'
    return 1
  }
  second=$(($(now) - started - first))
  # The root reads the archive as this machine does.
  awk '{ suites[$1 " " $2] = suites[$1 " " $2] " " $3 }
       END { for (s in suites) print "deb " s suites[s] }' <<<"$EMULATED_TARGETS" |
    sort >"$root/etc/apt/sources.list"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  echo "ok: a fresh arm64 root of $(du -sm "$root" | cut -f1) MB: debootstrap's first stage in ${first} s, its second under the emulator in ${second} s"
}

in_emulated_root() {
  local root=$1
  shift
  in_namespace bash -c 'root=$1
    shift
    mount -t proc proc "$root/proc" && exec chroot "$root" /usr/bin/env -i \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb \
      LC_ALL=C.UTF-8 "$@"' bash "$root" "$@"
}
