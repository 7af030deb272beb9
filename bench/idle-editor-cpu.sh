#!/usr/bin/env bash
# CPU share of one core that the standalone program uses with its editor open and idle: BUILD view,
# no sound, no prompt. Runs on its own virtual display (Xvfb with openbox, JUCE's software renderer)
# and its own temporary application-data folder. The first start shows the tour and is only there
# to save a state that has seen it; the second start is the one measured.
#
#   bench/idle-editor-cpu.sh [program] [seconds]
#
# program defaults to the RelWithDebInfo build in build/, seconds (the measured span) to 20.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PROGRAM="${1:-$ROOT/build/OrvelSonivera_artefacts/RelWithDebInfo/Standalone/Orvel Sonivera}"
SECONDS_MEASURED="${2:-20}"
SETTLE_SECONDS=5

[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM" >&2; exit 2; }

WORK="$(mktemp -d)"
XVFB_PID=""; WM_PID=""; APP_PID=""

cleanup() {
    for pid in $APP_PID $WM_PID $XVFB_PID; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the pipe.
mkfifo "$WORK/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
read -r NUMBER <"$WORK/display"
export DISPLAY=":$NUMBER"
openbox --sm-disable >/dev/null 2>&1 &
WM_PID=$!
sleep 1

export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_CONFIG_HOME"

# Starts the program, waits until it has settled, and sets APP_PID.
start_program() {
    "$PROGRAM" >/dev/null 2>&1 &
    APP_PID=$!
    sleep "$SETTLE_SECONDS"
    kill -0 "$APP_PID" 2>/dev/null || { echo "the program quit early" >&2; exit 1; }
}

# A quit request saves the state (tour seen) before the program ends.
stop_program() {
    kill -TERM "$APP_PID"
    wait "$APP_PID" || true
    APP_PID=""
}

# utime + stime of the process, in clock ticks (fields 14 and 15; the name in field 2 may hold blanks).
cpu_ticks() {
    sed -E 's/^.*\) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

start_program
stop_program

start_program
before=$(cpu_ticks "$APP_PID")
start=$(date +%s.%N)
sleep "$SECONDS_MEASURED"
after=$(cpu_ticks "$APP_PID")
end=$(date +%s.%N)
stop_program

awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" -v start="$start" -v end="$end" \
    'BEGIN { printf "idle editor: %.1f %% of one core over %.1f s\n", 100 * ticks / hz / (end - start), end - start }'
