#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: scripts/test.sh
# The whole suite runs on the normal build, then once more shuffled, every fuzz target runs
# briefly, then the suites that take outside input run again built with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (LUMIVEX_SKIP_SANITIZE=1 leaves that pass out);
# on 8 cores or more the whole suite does (LUMIVEX_SANITIZE_ALL=1 or 0 decides it). Each stage
# prints its wall and CPU time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
# CI starts from an empty compiler cache: there, the Qt and test framework headers are compiled
# once per library and once for all suites instead of in every file, the fuzz builds' too
# (LUMIVEX_PCH=ON or OFF decides it elsewhere; a developer's tree keeps them off, see
# cmake/Lumivex.cmake).
export LUMIVEX_PCH="${LUMIVEX_PCH:-$([ -n "${CI:-}" ] && echo ON || echo OFF)}"
pch="$LUMIVEX_PCH"
sanitize_all="${LUMIVEX_SANITIZE_ALL:-$([ "$jobs" -ge 8 ] && echo 1 || echo 0)}"

stage() {
  local TIMEFORMAT="== $1: %0R s, CPU %0U s user + %0S s system"
  shift
  time "$@"
}

# No debug information in the test build: it halves compile and link time on small machines.
stage "normal build" "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DLUMIVEX_PCH="$pch"
# Two tests per core: many wait on timers, sockets and child processes.
stage "suite" bash -c 'cd "$1" && ctest --output-on-failure -j"$2" --timeout 300' _ "$root/build" "$((jobs * 2))"

# ctest runs every test in a process of its own. Each test program runs once more as a whole, its
# tests in a random order, so that a test that leans on what another left behind fails here. The
# seed is printed; build/bin/PROGRAM --gtest_shuffle --gtest_random_seed=SEED repeats an order.
# Much of it waits on timers and sockets, so it runs beside the fuzz step and is reported after it.
shuffle_seed="${LUMIVEX_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}"
echo "Every test program once more in a shuffled order: --gtest_shuffle --gtest_random_seed=$shuffle_seed"
export shuffle_seed
shuffle_log="$(mktemp)"
trap 'rm -f "$shuffle_log"' EXIT
# Runs each program named on standard input as a whole, shuffled, two per core: much of a suite
# waits on timers, sockets and child processes.
run_shuffled() {
  xargs -P "$((jobs * 2))" -I{} bash -c '
    log="$(mktemp)"
    if timeout 1200 "$1" --gtest_shuffle --gtest_random_seed="$shuffle_seed" >"$log" 2>&1; then
      echo "$(basename "$1"): $(grep -o "PASSED  \] [0-9]* tests*" "$log" | grep -o "[0-9]*") tests passed"
      rm -f "$log"
    else
      echo "FAILED in a shuffled order: $1 --gtest_shuffle --gtest_random_seed=$shuffle_seed"
      grep -E -A3 "Failure$" "$log" | head -n 60
      tail -n 30 "$log"
      rm -f "$log"
      exit 1
    fi' _ {}
}
shuffled_pass() {
  find "$root/build/bin" -maxdepth 1 -type f -name 'test_*' -perm -u+x | sort | run_shuffled
}
stage "shuffled pass" shuffled_pass >"$shuffle_log" 2>&1 &
shuffle_pid=$!

# Every fuzz target is built with clang, AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (only what the targets need, through the compiler cache) and runs a few seconds on its
# seeds, halting on the first report: a target that no longer builds, or a seed that now fails,
# fails the run (LUMIVEX_SKIP_FUZZ=1 leaves this step out).
fuzz_status=0
if [ "${LUMIVEX_SKIP_FUZZ:-0}" != 1 ]; then
  stage "fuzz targets" "$root/fuzz/run_all.sh" "${LUMIVEX_FUZZ_SECONDS:-5}" || fuzz_status=$?
fi
shuffle_status=0
wait "$shuffle_pid" || shuffle_status=$?
cat "$shuffle_log"
[ "$fuzz_status" -eq 0 ] && [ "$shuffle_status" -eq 0 ] || exit 1

if [ "${LUMIVEX_SKIP_SANITIZE:-0}" != 1 ]; then
  san="$root/build-sanitize"
  # -O1 without debug information, at a fraction of the build time of a debug build: undefined
  # behaviour is still reported with its file and line, memory faults with the functions involved.
  san_args=(-DLUMIVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DCMAKE_C_FLAGS_DEBUG=-O1
            -DLUMIVEX_PCH="$pch")
  # shellcheck source=../fuzz/sanitizer_options.sh
  . "$root/fuzz/sanitizer_options.sh"
  if [ "$sanitize_all" = 1 ]; then
    stage "sanitizer build" "$root/scripts/build.sh" "$san" "${san_args[@]}"
    stage "sanitizer suite" bash -c 'cd "$1" && ctest --output-on-failure -j"$2" --timeout 600' _ "$san" "$((jobs * 2))"
  else
    # Too few cores to build and run the whole suite twice: the suites that feed outside input to
    # the code and what they need (tests/CMakeLists.txt names them), each program run as a whole
    # in the shuffled order above. Starting a process under the sanitizers costs more than most
    # tests, and every test still runs under them.
    echo "The suites that take outside input under the sanitizers, each program as a whole (all suites on 8 cores or more)"
    stage "sanitizer build" env LUMIVEX_TARGETS=lumivex_sanitize_suites "$root/scripts/build.sh" "$san" "${san_args[@]}"
    stage "sanitizer suites" run_shuffled <"$san/sanitize_suites.txt"
  fi
fi
