#!/usr/bin/env bash
# Builds the standalone program and starts it. Installs what it needs on Debian 12.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}"
configure "$SONIVERA_ROOT/build" -DSONIVERA_BUILD_TESTS=OFF -DSONIVERA_BUILD_BENCHMARKS=OFF
build "$SONIVERA_ROOT/build" OrvelSonivera_Standalone

exec "$SONIVERA_ROOT/build/OrvelSonivera_artefacts/RelWithDebInfo/Standalone/Orvel Sonivera" "$@"
