#!/usr/bin/env bash
# Builds the standalone program and starts it. Installs what it needs on Debian 12.
# With a display (DISPLAY set) it opens its window; without one it plays headless through the
# default audio device until Ctrl+C or SIGTERM, which save its state before it quits.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}"
configure "$SONIVERA_ROOT/build" -DSONIVERA_BUILD_TESTS=OFF -DSONIVERA_BUILD_BENCHMARKS=OFF
build "$SONIVERA_ROOT/build" OrvelSonivera_Standalone

if [ -z "${DISPLAY:-}" ]; then
    echo "No display: running headless. Ctrl+C quits." >&2
fi

exec "$SONIVERA_ROOT/build/OrvelSonivera_artefacts/RelWithDebInfo/Standalone/Orvel Sonivera" "$@"
