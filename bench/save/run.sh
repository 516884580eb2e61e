#!/usr/bin/env bash
# Builds the save benchmark and runs it on long fax documents made from the open benchmark's
# 500-page document (made once, as bench/open/run.sh makes it): documents of 1,000, 2,000 and
# 4,000 pages for the growth, 1,000 pages to DCX, and a document of PAGES pages (tiff: 3,000
# unless given; long: 100,000) saved with its pages as stored beside cp and tiffcp, and converted
# beside tiffcp. The two sides of each ratio run in turn, three times each, and each counts its
# shortest run; each time per page is the shortest of three runs after a first one that is not
# counted. The 3,000-page document takes some seven minutes; the long one some three and a half
# hours on one core (nine passes of tiffcp at some 12 minutes each, and six conversions about as
# long). "all" is growth, dcx and tiff.
#   bench/save/run.sh [BUILD_DIR] [growth|dcx|tiff [PAGES]|long|all]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-bench}"
what="${2:-all}"
pages="${3:-3000}"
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
if [[ "$what" == long ]]; then
  what=tiff pages=100000
fi
if [[ "$what" == tiff || "$what" == all ]]; then
  make "$pages"
  "$build/bin/bench_save" --tiff "$work/$pages.tif"
fi
