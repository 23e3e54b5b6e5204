#!/usr/bin/env bash
# Sets up, builds and runs Corvane's main job on this machine, with nothing from outside:
#  - the maker's download server is played by a loopback server with packages generated here, and
#    it also serves an archived airport file of Amsterdam Schiphol (EHAM) with its stands,
#  - the simulator is the embedded simulated one (MSFS 2020), the user's aircraft on an EHAM stand,
#    with the liveries of the demo recording's types installed,
#  - a package folder of AI liveries (aircraft.cfg) is found through UserCfg.opt,
#  - RealTraffic is marked installed on this PC and played by the replay peer (traffic and weather
#    datagrams, the TCP client that answers Corvane's version query).
# With a display the main window opens and the run lasts until you close it. Without one the window
# is drawn off screen and the run lasts CORVANE_RUN_SECONDS (default 150); then Corvane is sent
# SIGTERM, as closing the window would. Afterwards: the simulator's trace in run/simulator-trace.jsonl
# and its summary, the lines RealTraffic received, the window picture run/corvane-window.png (as the
# exit began) and the start of Log.txt.
# Other traffic (tools/measure/measure.sh sets these): CORVANE_RECORDING plays that recording in
# place of the demo's, CORVANE_PARK_STANDS names a file of EHAM stands ("id lat lon heading airline
# type" a line) in place of the demo's ten, CORVANE_PARAMETERS adds parameter lines to
# parameters.xml, and CORVANE_PID_FILE receives Corvane's process id while it runs off screen.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

bash scripts/setup.sh
build=$(realpath -m "${CORVANE_BUILD:-build}")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j"$(nproc)"

# A fresh run folder: the program folder (Corvane is started from it; it holds "docs"), the
# application data, the simulator's packages.
run=$top/run
rm -rf "$run"
mkdir -p "$run/program/docs" "$run/appdata" "$run/localappdata"
export APPDATA=$run/appdata LOCALAPPDATA=$run/localappdata

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -s "$build/demo-server.pid" ]; then kill "$(cat "$build/demo-server.pid")" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A port nobody listens on (others may run this script at the same time).
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$(shuf -i 20000-60000 -n 1)
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
    done
    echo 0
}
rt_port=$(free_port)
traffic_port=$(free_port)
weather_port=$(free_port)

# The airport list the program ships, from the OurAirports data kept in the repository.
"$build/tools/airportlist/corvane-airportlist" --csv tools/airportlist/source/airports.csv --out "$run/program/input"

# The settings a user of this demo would have made: RealTraffic's port.
mkdir -p "$run/appdata/Corvane"
cat > "$run/appdata/Corvane/parameters.xml" <<EOF
<?xml version="1.0"?>
<parameters>
<parameter name="PROGRAM_VERSION" value="10.4.3"/>
<parameter name="PORT_NUMBER" value="$rt_port"/>
${CORVANE_PARAMETERS:-}
</parameters>
EOF

# RealTraffic installed on this PC.
mkdir -p "$run/appdata/InsideSystems"
: > "$run/appdata/InsideSystems/RealTraffic.jar"

# The simulator's packages: Community with one AI traffic package, Official; UserCfg.opt names them.
sim=$run/sim
mkdir -p "$sim/Official"
liveries=(
    "B738 KLM PH-BXA" "A320 EZY G-EZWA" "B77W KLM PH-BVA" "E190 KLM PH-EXA" "B738 TRA PH-HSA"
    "A346 DLH D-AIHA" "B38M RYR EI-IHA" "A320 KLM PH-AAA" "B738 EZY G-EZAA"
)
titles=()
for entry in "${liveries[@]}"; do
    read -r type airline reg <<< "$entry"
    title="Corvane AI $type $airline $reg"
    titles+=("$title")
    folder="$sim/Community/fsltl-traffic-base/SimObjects/Airplanes/${type}_${airline}_${reg}"
    mkdir -p "$folder"
    printf '[fltsim.0]\r\ntitle=%s\r\nicao_airline=%s\r\natc_id=%s\r\n\r\n[GENERAL]\r\nicao_type_designator = "%s"\r\n' \
        "$title" "$airline" "$reg" "$type" > "$folder/aircraft.cfg"
done
# Add-on airports for the airports scan: a generated scenery tree of Community packages (each with its
# manifest.json) and Official asobo airports. EHAM is left out: the demo's park airport keeps its archived file.
"$build/tools/bglgen/corvane-bglgen" tree "$sim" 40 20 --without EHAM
usercfg=$run/localappdata/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache
mkdir -p "$usercfg"
printf 'Version 1\r\nInstalledPackagesPath "%s"\r\n' "$sim" > "$usercfg/UserCfg.opt"

# The embedded simulator: the user on stand D8 of the EHAM file below (no flight of the recording
# uses it), the liveries above installed.
{
    printf '{"kind": 2020,\n "user": {"title": "Corvane demo A320", "model": "A320",\n'
    printf '          "stand": {"latitude": 52.3101, "longitude": 4.7599, "heading": 300}},\n "titles": ['
    sep=""
    for title in "${titles[@]}"; do printf '%s"%s"' "$sep" "$title"; sep=", "; done
    printf ']}\n'
} > "$run/scenario.json"
export CORVANE_SCENARIO=$run/scenario.json CORVANE_SIM_TRACE=$run/simulator-trace.jsonl
export CORVANE_TRAFFIC_PORT=$traffic_port CORVANE_WEATHER_PORT=$weather_port

# Port 0: the server takes a free port and says which.
CORVANE_DOWNLOAD_BASE=$(bash tools/httpserver/demo-server.sh "$build" "$run/program" 0)
export CORVANE_DOWNLOAD_BASE
echo "download server: $CORVANE_DOWNLOAD_BASE"

# The archived airport file of EHAM as the server keeps it: the stands of the demo recording and a
# few more, each with what traffic was seen parking there at every half-hour of the week.
stock=$build/demo-server/MSFS/archive/stock
mkdir -p "$stock"
{
    printf '<?xml version="1.0"?>\n<meta><info name="author" value="Corvane"/><info name="version" value="10.4.3"/>'
    printf '<info name="date" value="Dec 21,2026"/></meta>\n<parameters>\n'
    printf '<parameter name="airport_name" value="Amsterdam Airport Schiphol"/>\n<parameter name="publisher" value="Asobo"/>\n'
    printf '<parameter name="altitude" value="-11"/>\n</parameters>\n<parkpositions>\n'
    all_hours=$(seq -s, 0 47)
    stands=(
        "D4 52.3093 4.7625 300 KLM B738" "E7 52.3080 4.7685 30 EZY A320" "G3 52.3060 4.7730 120 KLM B77W"
        "F5 52.3115 4.7660 200 KLM E190" "D6 52.3097 4.7612 300 TRA B738" "D8 52.3101 4.7599 300 KLM A320"
        "E9 52.3084 4.7697 30 EZY B738" "G5 52.3056 4.7742 120 DLH A346" "H2 52.3045 4.7690 210 RYR B38M"
        "F7 52.3119 4.7672 200 KLM B738"
    )
    if [ -n "${CORVANE_PARK_STANDS:-}" ]; then mapfile -t stands < "$CORVANE_PARK_STANDS"; fi
    for entry in "${stands[@]}"; do
        read -r id lat lon heading airline type <<< "$entry"
        printf '<parkpos id="%s" latitude="%s" longitude="%s" heading="%s" radius="30.0" cargo="false" ramp="false">\n' \
            "$id" "$lat" "$lon" "$heading"
        for day in 1 2 3 4 5 6 7; do
            printf '  <opt reg="" airl="%s" type="%s" day="%s" hh="%s"/>\n' "$airline" "$type" "$day" "$all_hours"
        done
        printf '</parkpos>\n'
    done
    printf '</parkpositions>\n'
} > "$stock/EHAM.xml"

recording=${CORVANE_RECORDING:-$build/recordings/demo.rec}
"$build/tools/replay/corvane-replay" --loop --rt-port "$rt_port" --traffic-port "$traffic_port" \
    --weather-port "$weather_port" --lines "$run/realtraffic-lines.txt" "$recording" \
    > "$run/replay.log" 2>&1 &
pids+=($!)
echo "replay peer: playing $recording (lines from Corvane go to run/realtraffic-lines.txt)"

cd "$run/program"
code=0
if [ -n "${DISPLAY:-}" ]; then
    "$build/src/shell/corvane" || code=$?
else
    export CORVANE_WINDOW_PNG=$run/corvane-window.png
    "$build/src/shell/corvane" &
    corvane=$!
    if [ -n "${CORVANE_PID_FILE:-}" ]; then echo "$corvane" > "$CORVANE_PID_FILE"; fi
    seconds=${CORVANE_RUN_SECONDS:-150}
    echo "Corvane runs for $seconds seconds (CORVANE_RUN_SECONDS) ..."
    sleep "$seconds"
    kill -TERM "$corvane" 2>/dev/null || true
    wait "$corvane" || code=$?
    echo "window picture (as the exit began): $CORVANE_WINDOW_PNG"
fi
echo "Corvane ended with code $code"
echo
echo "=== what the simulator saw (run/simulator-trace.jsonl)"
if [ -s "$CORVANE_SIM_TRACE" ]; then
    "$build/tools/simtrace/corvane-simtrace" "$CORVANE_SIM_TRACE"
else
    echo "(no trace was written)"
fi
echo
echo "=== what RealTraffic received (run/realtraffic-lines.txt)"
if [ -s "$run/realtraffic-lines.txt" ]; then
    tr -d '\r' < "$run/realtraffic-lines.txt" | awk '
        /^Qs999=/ {version++} /^Qs121=/ {position++} /^Qs123=/ {time++} /^exit$/ {bye++}
        END {printf "Qs999=version: %d, Qs121= positions: %d, Qs123= times: %d, exit: %d\n", version, position, time, bye}'
else
    echo "(nothing)"
fi
echo
echo "=== airports scan (run/program/output/info/AirportsScanLog.txt)"
if [ -s output/info/AirportsScanLog.txt ]; then
    for folder in airports/my_thirdparty airports/my_simaddon airports/TBLO; do
        [ -d "$folder" ] && echo "$folder: $(find "$folder" -name '*.xml' | wc -l) airport files, $(find "$folder" -name '*.txt' | wc -l) links"
    done
else
    echo "(no scan log was written)"
fi
echo
echo "=== log: $run/program/Log.txt (first lines)"
tr -d '\r' < Log.txt | head -n 40
