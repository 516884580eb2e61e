#!/usr/bin/env bash
# Builds the fuzz target of the engine library's file check with clang (libFuzzer + AddressSanitizer
# + UBSan) and runs it:
#   fuzz/annotation/run_library_image.sh [SECONDS] [WORK_DIR]
# The corpus grows in WORK_DIR/corpus, seeded with the head of the built engine when there is one;
# findings land in WORK_DIR/findings.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-600}"
work="${2:-$root/build-fuzz-library-image}"
flags="-fsanitize=address,undefined,fuzzer -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
"$root/fuzz/need_clang.sh"
# shellcheck source=../sanitizer_options.sh
. "$root/fuzz/sanitizer_options.sh"
mkdir -p "$work/corpus" "$work/findings"
# shellcheck disable=SC2086
clang++ -std=c++20 $flags -I"$root" "$root/fuzz/annotation/library_image_fuzz.cpp" "$root/controls/annotation/library_image.cpp" \
  -o "$work/library_image_fuzz"
if [ -z "$(ls -A "$work/corpus")" ]; then
  for engine in "$root/build/bin/libannolyx.so" "$root"/build*/bin/libannolyx.so; do
    if [ -f "$engine" ]; then head -c 4096 "$engine" > "$work/corpus/engine-head"; break; fi
  done
  # A 64-bit header with one loadable segment, and a 32-bit big-endian one.
  printf '\177ELF\002\001\001\000\000\000\000\000\000\000\000\000\003\000\076\000\001\000\000\000' > "$work/corpus/elf64"
  printf '\177ELF\001\002\001\000\000\000\000\000\000\000\000\000\000\003\000\024\000\000\000\001' > "$work/corpus/elf32be"
fi
"$work/library_image_fuzz" "$work/corpus" -artifact_prefix="$work/findings/" -max_total_time="$seconds" \
  -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1
