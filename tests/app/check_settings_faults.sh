#!/usr/bin/env bash
# The real program started and told to quit where its settings cannot be had as usual:
# check_settings_faults.sh PROGRAM WORK_DIR pipe|full-disk
#   pipe       the settings file is a named pipe: the program starts with the defaults without
#              waiting on it, and leaves the pipe as it is.
#   full-disk  the user's folders are on a full file system (a small one mounted for the test; the
#              test is skipped, status 77, where mounting is not allowed): the settings file and the
#              album type's MIME package, which the start would rewrite, keep every byte.
set -euo pipefail
program="$1"
work="$2"
case_="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/home"
mkdir -p "$work/sane" && : >"$work/sane/dll.conf"

run() {
  env -u LUMIVEX_REGISTRY HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
      SANE_CONFIG_DIR="$work/sane" QT_QPA_PLATFORM=offscreen LUMIVEX_AFTER_START=quit \
      timeout 20 "$program" >"$work/run.log" 2>&1
}

settings="$work/home/.config/kvtLumivex/registry"
package="$work/home/.local/share/mime/packages/kvtLumivex.xml"

case "$case_" in
pipe)
  mkdir -p "$(dirname "$settings")"
  mkfifo "$settings"
  status=0
  run || status=$?
  [ "$status" -ne 124 ] || fail "the start waited on the named pipe"
  [ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/run.log")"
  [ -p "$settings" ] || fail "the named pipe was replaced"
  ;;
full-disk)
  mount -t tmpfs -o size=512k tmpfs "$work/home" 2>/dev/null || { echo "cannot mount a file system here: skipped"; exit 77; }
  trap 'umount -l "$work/home"' EXIT
  # A first start with room makes the settings and the album type; then they are made to look like
  # those of another copy of the program, which the next start rewrites.
  run || fail "the first start failed: $(cat "$work/run.log")"
  [ -s "$settings" ] && [ -s "$package" ] || fail "the first start wrote no settings or no album type"
  printf 'K\tHKEY_CLASSES_ROOT\t%s\t31\nV\t1\t\t%s\n' \
    "$(printf 'ImageLumivex.Application.1\\DefaultIcon' | od -An -tx1 | tr -d ' \n')" \
    "$(printf '/elsewhere/kvtLumivex,0' | od -An -tx1 | tr -d ' \n')00" >>"$settings"
  printf '<!-- an older album type -->\n' >>"$package"
  cp "$settings" "$work/settings.before"
  cp "$package" "$work/package.before"
  dd if=/dev/zero of="$work/home/filler" bs=4k 2>/dev/null || true
  status=0
  run || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status on a full disk: $(cat "$work/run.log")"
  cmp -s "$settings" "$work/settings.before" || fail "the settings file changed on a full disk ($(stat -c %s "$settings") bytes)"
  cmp -s "$package" "$work/package.before" || fail "the album type changed on a full disk ($(stat -c %s "$package") bytes)"
  left="$(find "$work/home" -name '*.lvxsave')"
  [ -z "$left" ] || fail "temporaries were left: $left"
  ;;
*) fail "unknown case $case_" ;;
esac
echo "$case_: passed"
