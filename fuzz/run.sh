#!/usr/bin/env bash
# Builds the fuzz targets with clang in a build folder of their own (the game's build
# uses g++), replays every input kept in fuzz/regressions/<target>/, then runs each
# target for a fixed number of inputs grown from its seed corpus in fuzz/corpus/<target>/.
#   fuzz/run.sh                  the short run of the test command (20000 inputs each)
#   FUZZ_RUNS=-1 fuzz/run.sh     fuzz until stopped (or a crash); FUZZ_TARGETS="bmp" for one
# A crash leaves its input as crash-* in the working folder printed below: fix the fault,
# then keep the input in fuzz/regressions/<target>/ so that every run replays it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${FUZZ_BUILD:-$root/build-fuzz}
runs=${FUZZ_RUNS:-20000}
targets=${FUZZ_TARGETS:-record bmp key_script midi wav user_dirs}
# Debian 12's clang is clang-14; elsewhere the plain names serve.
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
cc=${FUZZ_CC:-$(command -v clang-14 || command -v clang || true)}
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz: needs clang with libFuzzer (apt-get install clang libclang-rt-dev)" >&2
  exit 2
fi

CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZANTHOR_FUZZ=ON -DZANTHOR_TESTS=OFF -DZANTHOR_BENCH=OFF >/dev/null
fuzzers=()
for t in $targets; do fuzzers+=("fuzz_$t"); done
cmake --build "$build" -j "$(nproc)" --target "${fuzzers[@]}"

# No reader may ask for more memory than this at once, whatever the input: what a decoder
# makes of a file is bounded (a picture's pixels, an effect's converted samples).
limits=(-malloc_limit_mb=256)
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The scratch folder: new corpus entries, crash inputs, logs, and the record fuzzer's
# files (in memory where the machine has /dev/shm, since every input is saved once).
scratch=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=/dev/shm; fi
work=$(mktemp -d "$scratch/zanthor-fuzz.XXXXXX")
export TMPDIR=$work
passed=0
failed=0
for t in $targets; do
  fuzzer="$build/fuzz_$t"
  regressions=("$here/regressions/$t"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "fuzz_$t: replaying ${#regressions[@]} kept inputs"
    if "$fuzzer" "${limits[@]}" "${regressions[@]}" >"$work/$t-replay.log" 2>&1; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      tail -n 30 "$work/$t-replay.log"
      echo "fuzz_$t: a kept input fails again (log: $work/$t-replay.log)"
    fi
  fi
  # New inputs go to a scratch corpus; the seed corpus is only read.
  mkdir -p "$work/$t"
  echo "fuzz_$t: $runs inputs from fuzz/corpus/$t"
  if (cd "$work" && "$fuzzer" "${limits[@]}" -runs="$runs" -seed=1 -max_len=4096 -print_final_stats=1 \
        "$work/$t" "$here/corpus/$t" >"$work/$t.log" 2>&1); then
    passed=$((passed + 1))
    grep -E 'stat::number_of_executed_units|cov:' "$work/$t.log" | tail -n 2 || true
  else
    failed=$((failed + 1))
    tail -n 40 "$work/$t.log"
    echo "fuzz_$t: crash; its input is in $work (log: $work/$t.log)"
  fi
done
if [ "$failed" -eq 0 ]; then rm -rf "$work"; fi
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
