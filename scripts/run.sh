#!/usr/bin/env bash
# Sets up, builds and runs Corvane's main job on this machine, with nothing from outside:
#  - the maker's download server is played by a loopback server with packages generated here,
#  - RealTraffic is played by the replay peer (traffic and weather datagrams, TCP client),
#  - the simulator is the embedded simulated one.
# With a display the main window opens and the run lasts until you close it (or press Ctrl-C).
# Without one the window is drawn off screen: the run lasts CORVANE_RUN_SECONDS (default 20) and
# leaves a picture of the window in run/corvane-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

bash scripts/setup.sh
build=$(realpath -m "${CORVANE_BUILD:-build}")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j"$(nproc)"

# The program folder (Corvane is started from it; it holds "docs") and a data folder of its own.
run=$top/run
mkdir -p "$run/program/docs" "$run/appdata"
export APPDATA=$run/appdata LOCALAPPDATA=$run/appdata

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -s "$build/demo-server.pid" ]; then kill "$(cat "$build/demo-server.pid")" 2>/dev/null || true; fi
}
trap cleanup EXIT

# The airport list the program ships, from the OurAirports data kept in the repository.
"$build/tools/airportlist/corvane-airportlist" --csv tools/airportlist/source/airports.csv --out "$run/program/input"

# Port 0: the server takes a free port and says which.
CORVANE_DOWNLOAD_BASE=$(bash tools/httpserver/demo-server.sh "$build" "$run/program" 0)
export CORVANE_DOWNLOAD_BASE
echo "download server: $CORVANE_DOWNLOAD_BASE"

"$build/tools/replay/corvane-replay" --loop --lines "$run/realtraffic-lines.txt" "$build/recordings/demo.rec" \
    > "$run/replay.log" 2>&1 &
pids+=($!)
echo "replay peer: playing $build/recordings/demo.rec (lines from Corvane go to run/realtraffic-lines.txt)"

cd "$run/program"
if [ -n "${DISPLAY:-}" ]; then
    "$build/src/shell/corvane" || true
else
    export CORVANE_WINDOW_PNG=$run/corvane-window.png
    "$build/src/shell/corvane" &
    corvane=$!
    sleep "${CORVANE_RUN_SECONDS:-20}"
    kill -TERM "$corvane" 2>/dev/null || true
    wait "$corvane" || true
    echo "window picture: $CORVANE_WINDOW_PNG"
fi
echo "log: $run/program/Log.txt"
tr -d '\r' < Log.txt | head -n 60
