#!/usr/bin/env bash
# Builds both deliverables (the VST3 plug-in and the standalone program) and starts the program.
# Installs what it needs on Debian 12. When an X display answers (the one DISPLAY names, or :0 when
# DISPLAY is unset) it opens its window; otherwise it plays headless through the default audio
# device until Ctrl+C, SIGTERM or the terminal being closed, which save its state before it quits.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}"
configure "$SONIVERA_ROOT/build" -DSONIVERA_BUILD_TESTS=OFF -DSONIVERA_BUILD_BENCHMARKS=OFF
build "$SONIVERA_ROOT/build" OrvelSonivera_VST3 OrvelSonivera_Standalone

if [ -z "${DISPLAY:-}" ]; then
    echo "DISPLAY is not set: the window opens on :0 if an X server answers there, otherwise the program runs headless (Ctrl+C quits)." >&2
fi

exec "$SONIVERA_ROOT/build/OrvelSonivera_artefacts/RelWithDebInfo/Standalone/Orvel Sonivera" "$@"
