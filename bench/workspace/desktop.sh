#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (1280 x 1024), with openbox managing the
# windows as on a desktop, so that what the command times is what a user's screen shows:
#   bench/workspace/desktop.sh COMMAND [ARGS...]
# Needs xvfb-run, openbox and xprop.
set -euo pipefail
if [ -z "${LUMIVEX_DESKTOP_INNER:-}" ]; then
  export LUMIVEX_DESKTOP_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
unset LUMIVEX_DESKTOP_INNER
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT
# The window manager is there once it has claimed the screen.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
"$@"
