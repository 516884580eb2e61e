#!/usr/bin/env bash
# Time from starting the program to its main window drawn on the screen, as a user waits for it,
# beside a bare Qt main window of the same size (bench_bare_window: a menu bar, a status bar and a
# label; what any Qt program pays to show a window), timed the same way in the same run. The
# program runs with the scanner library's full default configuration (every backend of
# /etc/sane.d) and with no backend at all; the two should differ by well under 0.1 s, since the
# scanners are counted on a worker thread while the window shows.
#   bench/workspace/startup.sh [BUILD_DIR] [RUNS]
# Each is started RUNS times (default 9), the three in turn, after one start of each that is not
# counted; a figure is the median. Runs under a virtual X display of its own with openbox
# (bench/workspace/desktop.sh); bench_on_screen watches the windows through the X server.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-bench}"
runs="${2:-9}"
if [ -z "${DISPLAY:-}" ] || [ -z "${LUMIVEX_STARTUP_INNER:-}" ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_BENCH=ON -DLUMIVEX_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target kvtLumivex annolyx bench_on_screen bench_bare_window -j"$(nproc)" >/dev/null
  export LUMIVEX_STARTUP_INNER=1
  exec "$root/bench/workspace/desktop.sh" "$0" "$build" "$runs"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/no-sane"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LUMIVEX_REGISTRY="$work/registry"
load() { cut -d' ' -f1 /proc/loadavg; }

# Milliseconds from the start until the first window is drawn on the screen.
shown() { "$build/bin/bench_on_screen" --until shown --timeout 60 -- "$@" | awk '$1 == "shown" {print int($2 + 0.5)}'; }
bare() { shown "$build/bin/bench_bare_window" 733 747; }
program() { SANE_CONFIG_DIR="$1" shown "$build/bin/kvtLumivex"; }

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

bare >/dev/null; program /etc/sane.d >/dev/null; program "$work/no-sane" >/dev/null  # caches warm
load_before=$(load)
b=() d=() n=()
for ((i = 0; i < runs; i++)); do
  b+=("$(bare)")
  d+=("$(program /etc/sane.d)")
  n+=("$(program "$work/no-sane")")
done
mb=$(printf '%s\n' "${b[@]}" | median)
md=$(printf '%s\n' "${d[@]}" | median)
mn=$(printf '%s\n' "${n[@]}" | median)
echo "load average $load_before before, $(load) after; milliseconds from the start to the window drawn, median of $runs"
printf '%-40s %5s ms  (runs: %s)\n' "bare Qt main window" "$mb" "${b[*]}"
printf '%-40s %5s ms  (runs: %s)\n' "kvtLumivex, default SANE configuration" "$md" "${d[*]}"
printf '%-40s %5s ms  (runs: %s)\n' "kvtLumivex, no SANE backend" "$mn" "${n[*]}"
printf '%-40s %5s ms  (default SANE configuration)\n' "kvtLumivex over the bare window" "$((md - mb))"
