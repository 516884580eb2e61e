#!/usr/bin/env bash
# Builds the save benchmark and runs it on long fax documents made from the open benchmark's
# 500-page document (made once, as bench/open/run.sh makes it): documents of 1,000, 2,000 and
# 4,000 pages for the growth, 1,000 pages to DCX, and the 100,000-page document saved and
# converted beside tiffcp. The two sides of each ratio run in turn, three times each, and each
# counts its shortest run; each time per page is the shortest of three runs after a first one
# that is not counted. The long document takes some three and a half hours on one core (nine
# passes of tiffcp at some 12 minutes each, and six conversions about as long); bench_save --tiff
# on a document of a few thousand pages (bench_open --make OUT.tif PAGES fax-500.tif) gives its
# ratios in minutes.
#   bench/save/run.sh [BUILD_DIR] [growth|dcx|long|all]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-bench}"
what="${2:-all}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_BENCH=ON -DLUMIVEX_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench_save bench_open -j"$(nproc)"
data="${TMPDIR:-/tmp}/lumivex-bench"
mkdir -p "$data"
fax="$data/fax-500.tif"
[ -f "$fax" ] || "$root/bench/open/make_fax_document.sh" "$fax" 500
work="$(mktemp -d "$data/save.XXXXXX")"
trap 'rm -rf "$work"' EXIT
make() { "$build/bin/bench_open" --make "$work/$1.tif" "$1" "$fax"; }
if [[ "$what" == growth || "$what" == all ]]; then
  for n in 1000 2000 4000; do make "$n"; done
  "$build/bin/bench_save" --growth "$work/1000.tif" "$work/2000.tif" "$work/4000.tif"
  rm -f "$work"/*.tif
  echo
fi
if [[ "$what" == dcx || "$what" == all ]]; then
  make 1000
  "$build/bin/bench_save" --dcx "$work/1000.tif"
  echo
fi
if [[ "$what" == long || "$what" == all ]]; then
  make 100000
  "$build/bin/bench_save" --tiff "$work/100000.tif"
fi
