#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds:
#   fuzz/run_all.sh SECONDS
# The families build and run side by side, each in its own folder: the imaging decoders (together,
# build-fuzz-imaging), the engine's readers one after the other (layer stream, saved annotations,
# compound files: build-fuzz-annotation), the check of the engine library's file
# (build-fuzz-library-image), the album reader (build-fuzz-albums) and the archive
# client's reply and batch index readers (build-fuzz-archive, build-fuzz-index-file). Most of a
# family's time goes to compiling or to one fuzzing process, so on a small machine the families
# fill the cores that one alone leaves idle. The exit status is non-zero when any target failed or
# left a finding in this run (findings of earlier runs stay where they are, but no longer count).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
secs="${1:?seconds}"
started="$(mktemp)"
trap 'rm -f "$started"' EXIT
build="$root/build-fuzz-annotation"
mkdir -p "$build"
# Each family: its name, then its targets, each a name and the command that builds and runs it.
# The targets of one family share a build folder, so they run one after the other.
families=(
  "imaging|imaging|$here/imaging/run.sh $secs"
  "engine|layer_stream|$here/annotation/run_fuzz.sh layer_stream $secs;engine_block|$here/annotation/run_fuzz.sh engine_block $secs;compound_file|$here/annotation/run_fuzz.sh compound_file $secs"
  "library|library_image|$here/annotation/run_library_image.sh $secs"
  "albums|album_reader|$here/albums/run.sh $secs"
  "archive|archive_reply|$here/archive/run.sh reply $secs;archive_index_file|$here/archive/run.sh index_file $secs"
)
run_family() {
  local entry target log target_status runs status=0
  local -a entries
  IFS=';' read -r -a entries <<<"$1"
  for entry in "${entries[@]}"; do
    target="${entry%%|*}"
    log="$build/run-$target.log"
    target_status=0
    # shellcheck disable=SC2086
    ${entry#*|} >"$log" 2>&1 || target_status=$?
    # libFuzzer's final count, or the sum of the decoders' summary lines.
    runs=$(awk '/stat::number_of_executed_units:/ { s += $NF; n++ }
                /^[a-z]+: [0-9]+s, [0-9]+ runs/ { s += $3; n++ }
                END { print n ? s : "?" }' "$log")
    echo "$target: ${secs}s, $runs runs, exit status $target_status (log: $log)"
    [ "$target_status" -eq 0 ] || status=1
  done
  return "$status"
}
# Installed once here, so that the families side by side do not each start the package manager.
"$here/need_clang.sh"
pids=()
for family in "${families[@]}"; do
  run_family "${family#*|}" >"$build/family-${family%%|*}.txt" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for family in "${families[@]}"; do cat "$build/family-${family%%|*}.txt"; done
# The imaging decoders' own summary, a line per target.
grep -h -E '^[a-z]+: [0-9]+s, ' "$build/run-imaging.log" || true
imaging_findings=$(find "${BUILD_DIR:-$root/build-fuzz-imaging}/artifacts" -type f -newer "$started" 2>/dev/null | wc -l)
other_findings=$(find "$build"/findings* "$root"/build-fuzz-albums/findings "$root"/build-fuzz-archive/findings \
  "$root"/build-fuzz-index-file/findings "$root"/build-fuzz-library-image/findings -type f -newer "$started" 2>/dev/null | wc -l)
echo "findings: imaging $imaging_findings, engine, albums and archive $other_findings"
[ "$imaging_findings" -eq 0 ] && [ "$other_findings" -eq 0 ] && [ "$status" -eq 0 ]
