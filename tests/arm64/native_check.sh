#!/usr/bin/env bash
# The project on an arm64 machine, as near as this machine comes to one: a fresh arm64 Debian
# root (tests/arm64/emulated_root.sh), every program in it an arm64 program under the
# emulator, and in it this repository's committed tree, where it runs as a player and the test
# command would:
#   - ./setup.sh play: installs the game's packages, builds the game and starts it (with no
#     display there, it says so and ends: that is all a root without a screen can show);
#   - the test command's first part: its packages, the build with the tests and benchmarks,
#     and ctest (the unit tests, golden runs, whole-session and scenario tests, the window
#     under Xvfb, the package test, the soak), in a temporary folder that must stay empty.
# Not in the test command: under the emulator it takes about 16 minutes on 8 cores (its window
# test fails now and then there: see the README's On ARM).
#
#   tests/arm64/native_check.sh [JOBS]     (8 jobs unless given; KEEP=1 keeps the root)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
jobs=${1:-8}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "usage: native_check.sh [JOBS]" >&2; exit 2; }
. "$here/emulated_root.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zanthor-arm64-machine.XXXXXX")
cleanup() {
  end_namespace
  [ -n "${KEEP:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
emulated_root_possible || {
  echo "no arm64 root can be made here: $EMULATED_WHY"
  exit 77
}
root=$WORK/root
make_emulated_root "$root"
git clone -q --no-hardlinks "$source_dir" "$root/root/project"
echo "in it: $(git -C "$root/root/project" log --oneline -1)"

# The steps, as a script of the root's own. The machine's cores are the JOBS (nproc counts
# them, and the build takes as many jobs).
cat >"$root/root/steps.sh" <<'EOF'
#!/bin/bash
set -uo pipefail
cd /root/project
export DEBIAN_FRONTEND=noninteractive SDL_AUDIODRIVER=dummy
failed=0
t=$SECONDS
./setup.sh play >/root/play.log 2>&1
tail -n 1 /root/play.log
grep -q '^zanthor: cannot open the window: there is no display' /root/play.log &&
  echo "ok: ./setup.sh play built the game and started it ($((SECONDS - t)) s)" ||
  { echo "FAIL: ./setup.sh play (its log: /root/play.log)"; failed=1; }
t=$SECONDS
eval "$(sed -n '/^GAME_PACKAGES=(/,/^)/p; /^TEST_PACKAGES=(/,/^)/p; /^DEB_PACKAGES=(/,/^)/p' setup.sh)"
apt-get install -y -q --no-install-recommends "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
  "${DEB_PACKAGES[@]}" >/root/apt.log 2>&1 || { echo "FAIL: the test packages"; exit 1; }
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTHOR_WERROR=ON -DZANTHOR_TESTS=ON \
  -DZANTHOR_BENCH=ON >/root/configure.log 2>&1 &&
  cmake --build build -j "$(nproc)" >/root/build.log 2>&1 ||
  { echo "FAIL: the build with the tests (its log: /root/build.log)"; exit 1; }
echo "ok: the test packages and the build with the tests and benchmarks ($((SECONDS - t)) s)"
t=$SECONDS
scratch=$(mktemp -d /tmp/zanthor-test-run.XXXXXX)
if TMPDIR=$scratch ctest --test-dir build --output-on-failure -j "$(nproc)" >/root/ctest.log 2>&1; then
  echo "ok: ctest: $(grep 'tests passed' /root/ctest.log) ($((SECONDS - t)) s)"
else
  echo "FAIL: ctest:"
  sed -n '/tests passed/,$p' /root/ctest.log
  # What the failing tests said (their output is in the log, --output-on-failure).
  grep -E '^FAIL: |Failure$|^\[  FAILED  \]' /root/ctest.log | sort -u | head -n 40
  failed=1
fi
left=$(ls -A "$scratch")
[ -z "$left" ] || { echo "FAIL: the tests left files behind: $left"; failed=1; }
exit $failed
EOF
chmod +x "$root/root/steps.sh"
[ "$jobs" -le "$(nproc)" ] || jobs=$(nproc)
jobs_cpus=$(seq -s, 0 $((jobs - 1)))
set +e
in_emulated_root "$root" taskset -c "$jobs_cpus" /root/steps.sh
status=$?
set -e
[ "$status" = 0 ] && echo "arm64 machine: all passed" || echo "arm64 machine: FAILED (KEEP=1 keeps the root and its logs in /root)"
exit "$status"
