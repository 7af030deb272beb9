# Shared by the set-up commands: Debian packages, the build, a private display.

SONIVERA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Installs the Debian packages that are not there yet.
ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config juce-modules-source fonts-dejavu-core)

# configure <build folder> [cmake options...]
configure() {
    local folder="$1"; shift
    cmake -S "$SONIVERA_ROOT" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# build <build folder> [targets...]
build() {
    local folder="$1"; shift
    local targets=()
    for target in "$@"; do targets+=(--target "$target"); done
    cmake --build "$folder" --parallel "$(nproc)" "${targets[@]}"
}

# Starts Xvfb with openbox and exports DISPLAY; stop_display ends both. It takes :0 when that is
# free, so that an X server answers on :0 during the tests as on every Linux desktop (JUCE connects
# to :0 when DISPLAY is unset); otherwise the first free display after it.
start_display() {
    local number=0
    while :; do
        while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
        Xvfb ":${number}" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
        SONIVERA_XVFB_PID=$!
        for _ in $(seq 1 50); do
            [ -e "/tmp/.X11-unix/X${number}" ] && break
            kill -0 "$SONIVERA_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        # A server this script cannot see (another namespace's abstract socket) makes Xvfb give up.
        kill -0 "$SONIVERA_XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X${number}" ] && break
        kill "$SONIVERA_XVFB_PID" 2>/dev/null || true
        wait "$SONIVERA_XVFB_PID" 2>/dev/null || true
        number=$((number + 1))
        if [ "$number" -gt 200 ]; then
            echo "No free X display number for Xvfb" >&2
            return 1
        fi
    done
    export DISPLAY=":${number}"
    openbox --sm-disable >/dev/null 2>&1 &
    SONIVERA_WM_PID=$!
    sleep 0.5
}

stop_display() {
    [ -n "${SONIVERA_WM_PID:-}" ] && kill "$SONIVERA_WM_PID" 2>/dev/null || true
    [ -n "${SONIVERA_XVFB_PID:-}" ] && kill "$SONIVERA_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}
