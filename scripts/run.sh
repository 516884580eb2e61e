#!/usr/bin/env bash
# Installs what is missing, builds and starts the program: scripts/run.sh [FILE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# The program and the annotation engine it loads, not the tests: scripts/test.sh builds those.
LUMIVEX_TARGETS="kvtLumivex annolyx" "$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/kvtLumivex" "$@"
