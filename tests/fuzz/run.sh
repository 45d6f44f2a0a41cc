#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs all of them at once, each for the given
# number of seconds (default 30); fails when any target reports a finding (a crash, a
# sanitizer report, a failed check, a hang or a memory blow-up).
#
#   bash tests/fuzz/run.sh [seconds]
#
# Each target starts from its committed seeds (tests/fuzz/corpus/NAME/) and keeps what it
# finds new in build/fuzz/corpus/NAME/, so a later run goes on from there.  A finding is
# written to build/fuzz/findings/NAME-*; replay it with build/fuzz/fuzz_NAME FILE.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-30}
build=build/fuzz
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi # the machine is shared: eight jobs at most

cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
mkdir -p "$build/findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

names=()
pids=()
for program in "$build"/fuzz_*; do
  [ -x "$program" ] || continue
  name=${program##*/fuzz_}
  mkdir -p "$build/corpus/$name"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/findings/$name-")
  # A target's dictionary is NAME.dict, or else that of the word before the first '_'.
  for dict in "tests/fuzz/$name.dict" "tests/fuzz/${name%%_*}.dict"; do
    if [ -f "$dict" ]; then
      options+=(-dict="$dict")
      break
    fi
  done
  "$program" "${options[@]}" "$build/corpus/$name" "tests/fuzz/corpus/$name" >"$build/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
if [ ${#pids[@]} -eq 0 ]; then
  echo "no fuzz target was built"
  exit 1
fi

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $name: ${runs:-?} runs in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz $name: FINDING (status $status); the end of $build/$name.log:"
    tail -n 40 "$build/$name.log"
    ls "$build/findings/$name-"* 2>/dev/null || true
  fi
done
exit $failed
