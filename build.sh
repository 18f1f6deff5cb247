#!/usr/bin/env bash
# Set up a Debian machine, build, and either start the application or run
# the test suite.
#   ./build.sh run    install what is missing, build, start the application
#   ./build.sh test   install what is missing, build, run every test (CTest)
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
build_dir=${BUILD_DIR:-build}

packages=(cmake g++ make qt6-base-dev qt6-tools-dev qt6-tools-dev-tools
          libgl-dev fonts-liberation)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

case "$mode" in
    run|test) ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac

cmake -S . -B "$build_dir" ${CMAKE_ARGS:-}

if [ "$mode" = run ]; then
    # Only the application: tests and benchmarks are not needed to run it.
    cmake --build "$build_dir" -j "$(nproc)" --target speaker-processor
    exec "$build_dir/ui/speaker-processor" "${@:2}"
fi

cmake --build "$build_dir" -j "$(nproc)"
cd "$build_dir"
# Most tests wait for the emulated unit's replies rather than compute: twice
# as many side by side as there are cores.
exec ctest --output-on-failure -j "$((2 * $(nproc)))"

