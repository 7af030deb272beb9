#!/usr/bin/env bash
# Builds everything and runs every test: once plainly, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs what it needs on Debian 12.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" libgtest-dev libbenchmark-dev xvfb openbox \
    jackd2 libasound2-plugins xdotool x11-utils imagemagick

scratch="$(mktemp -d)"
cleanup() { stop_display; rm -rf "$scratch"; }
trap cleanup EXIT

# Tests keep everything they write inside this folder, never in the real home.
export XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_CONFIG_HOME"
start_display

configure "$SONIVERA_ROOT/build" -DSONIVERA_SANITIZE=OFF -DSONIVERA_BUILD_TESTS=ON -DSONIVERA_BUILD_BENCHMARKS=ON
build "$SONIVERA_ROOT/build"
ctest --test-dir "$SONIVERA_ROOT/build" --output-on-failure --parallel "$(nproc)" --timeout 900

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$SONIVERA_ROOT/tests/lsan.supp:print_suppressions=0"
configure "$SONIVERA_ROOT/build-sanitize" -DSONIVERA_SANITIZE=ON -DSONIVERA_BUILD_TESTS=ON -DSONIVERA_BUILD_BENCHMARKS=OFF
build "$SONIVERA_ROOT/build-sanitize"
ctest --test-dir "$SONIVERA_ROOT/build-sanitize" --output-on-failure --parallel "$(nproc)" --timeout 1800

echo "All tests passed, plain and sanitized."
