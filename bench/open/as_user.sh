#!/usr/bin/env bash
# Opening a long document as a user waits for it: the program started with the file on its
# command line, on a virtual X display with openbox (bench/workspace/desktop.sh), timed from the
# moment it is started until its main window is drawn, until its title names the file and the
# first page is drawn, and until the pages are counted (the progress window gone and the main
# window drawn again with its strip); then its peak memory, and from closing its main window the
# time until the window is off the screen and until the process has ended. Beside it in each round, tiffdump walking every directory of the
# same file, timed the same way (a whole process, its output thrown away). bench_on_screen watches
# the windows through the X server, so the program carries no code for the benchmark.
#   bench/open/as_user.sh [BUILD_DIR] [FILE] [RUNS]
# FILE defaults to the 100,000-page document of bench/open/run.sh; RUNS (default 5) rounds of
# tiffdump then the program, after one of each that is not counted (the file in the page cache);
# a figure is the median of the rounds, a ratio that of each round. The program starts with the
# user's default scanner configuration and settings of its own, kept from round to round.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-bench}"
file="${2:-${TMPDIR:-/tmp}/lumivex-bench/fax-100000.tif}"
runs="${3:-5}"
[ -f "$file" ] || { echo "no $file: bench/open/run.sh makes it" >&2; exit 1; }
if [ -z "${LUMIVEX_AS_USER_INNER:-}" ]; then
  cmake --build "$build" --target kvtLumivex annolyx bench_on_screen -j"$(nproc)" >/dev/null
  export LUMIVEX_AS_USER_INNER=1
  exec "$root/bench/workspace/desktop.sh" "$0" "$build" "$file" "$runs"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" LUMIVEX_REGISTRY="$work/registry"
load() { cut -d' ' -f1 /proc/loadavg; }
watch() { "$build/bin/bench_on_screen" --timeout 300 "$@"; }
moment() { awk -v m="$1" '$1 == m {print $2}'; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
range() { sort -g | awk 'NR == 1 {lo=$1} {hi=$1} END {printf "%.2f-%.2f", lo, hi}'; }

watch --until exit -- tiffdump "$file" >/dev/null
watch --until counted --close -- "$build/bin/kvtLumivex" "$file" >/dev/null
echo "$(basename "$file"), $runs rounds; milliseconds from the start of the process"
printf '%-6s %9s %7s %7s %9s %9s %6s %7s %7s %s\n' round tiffdump shown page counted "count/td" gone ended peakMB load
dumps=() shown=() pages=() counted=() ratios=() gone=() closed=() peaks=()
for ((r = 1; r <= runs; r++)); do
  l=$(load)
  d=$(watch --until exit -- tiffdump "$file" | moment exit)
  out=$(watch --until counted --close -- "$build/bin/kvtLumivex" "$file")
  s=$(moment shown <<<"$out") p=$(moment page <<<"$out") c=$(moment counted <<<"$out")
  g=$(moment gone <<<"$out") x=$(moment closed <<<"$out") m=$(moment peak <<<"$out")
  ratio=$(awk -v c="$c" -v d="$d" 'BEGIN {printf "%.2f", c / d}')
  printf '%-6s %9.0f %7.0f %7.0f %9.0f %9s %6.0f %7.0f %7.0f %s\n' "$r" "$d" "$s" "$p" "$c" "$ratio" "$g" "$x" "$m" "$l"
  dumps+=("$d") shown+=("$s") pages+=("$p") counted+=("$c") ratios+=("$ratio") gone+=("$g") closed+=("$x") peaks+=("$m")
done
med() { printf '%s\n' "$@" | median; }
printf '%-6s %9.0f %7.0f %7.0f %9.0f %9s %6.0f %7.0f %7.0f %s\n' median "$(med "${dumps[@]}")" "$(med "${shown[@]}")" \
  "$(med "${pages[@]}")" "$(med "${counted[@]}")" "$(med "${ratios[@]}")" "$(med "${gone[@]}")" "$(med "${closed[@]}")" \
  "$(med "${peaks[@]}")" "$(load)"
echo "pages counted at $(printf '%s\n' "${ratios[@]}" | range) times tiffdump of the same round"
echo "shown: the main window drawn; page: its title names the file and the first page is drawn;"
echo "counted: the progress window gone and the main window drawn again; gone, ended: from closing the main window"
echo "until it is off the screen and until the process has ended; peakMB: the program's peak memory once counted"
