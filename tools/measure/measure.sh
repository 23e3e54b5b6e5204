#!/usr/bin/env bash
# Measures the whole program as a user with a busy area meets it: Corvane run off screen as
# scripts/run.sh sets it up, with a recording of N aircraft around Amsterdam Schiphol (EHAM) from
# corvane-replaygen, an archived EHAM file of 500 stands, AUTO_RANGE off, LATERAL_RANGE 100 and room
# for 500 parked aircraft (CUSTOM_MAX_PARK 500, CUSTOM_PARKING_PERCENTAGE 100).
# While it runs, /proc of the Corvane process is sampled every 2 seconds; afterwards the simulator's
# trace gives the number of live AI objects (and statically parked ones) in the simulator over time.
#
# Usage: tools/measure/measure.sh [--minutes M] [--build DIR] [ROW ...]
#   ROW       N:S for N aircraft reporting every S seconds, or "idle" (no traffic at all), each
#             optionally followed by :M, the minutes of that row (1000:5:12, idle:3); without rows the table of four:
#             300:2 1000:2 1000:5 idle
#   --minutes how long a row runs unless it says (default 4; creation takes about 10 minutes to
#             bring 1000 aircraft into the simulator)
#   --build   the build folder (default build-measure; RelWithDebInfo, as run.sh builds it)
# One line a row, in the order given:
#   row | minutes | live (max of the last minute) | static | CPU % of a core | CPU % of the last
#   minute | RSS as the exit begins | RSS growth | RSS max (the exit included) | own CPU % | own CPU %
#   of the last minute
# The CPU columns are the kernel's tick counts (/proc/PID/stat), as a process monitor shows them. Ticks
# are samples (a whole tick goes to the thread that runs when the timer fires), which can be off for
# short work that wakes on a timer; the "own" columns are the scheduler's exact run time of each thread
# (/proc/PID/task/TID/schedstat) instead.
# "Own" is the program's own threads: the whole process less the embedded simulator's frame thread,
# whose work is the simulator's in real use (threads are told apart by their names). Each thread's
# CPU % over the same window, by ticks and by run time, goes to the row's threads.txt.
# CPU % and growth leave out the first minute (start-up scans, the first creations) and the exit;
# growth is the least-squares slope of RSS over the second half of the run. Each row's run folder is kept under
# BUILD/measure/ROW, colons as dashes (samples.csv, the trace, Log.txt).
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(pwd)

minutes=4
build=$top/build-measure
rows=()
while [ $# -gt 0 ]; do
    case "$1" in
        --minutes) minutes=$2; shift 2 ;;
        --build) build=$(realpath -m "$2"); shift 2 ;;
        --help|-h) awk 'NR > 1 && /^#/ {sub(/^# ?/, ""); print; next} NR > 1 {exit}' "$0"; exit 0 ;;
        *) rows+=("$1"); shift ;;
    esac
done
[ ${#rows[@]} -gt 0 ] || rows=(300:2 1000:2 1000:5 idle)
out=$build/measure
mkdir -p "$out"

# The liveries scripts/run.sh installs, so that every aircraft of the recording finds its model.
types=("B738 KLM" "A320 EZY" "B77W KLM" "E190 KLM" "B738 TRA" "A346 DLH" "B38M RYR" "A320 KLM" "B738 EZY")

# 500 stands in a grid on the apron, each with an option of one of the liveries.
stands=$out/stands.txt
python3 - "$stands" "${types[@]}" <<'EOF'
import sys
out, types = sys.argv[1], sys.argv[2:]
with open(out, "w") as f:
    for i in range(500):
        airline_type = types[i % len(types)].split()
        lat = 52.3000 + (i // 25) * 0.0006
        lon = 4.7500 + (i % 25) * 0.0009
        f.write(f"S{i:03d} {lat:.4f} {lon:.4f} 300 {airline_type[1]} {airline_type[0]}\n")
EOF

# N overflights within 40 nm of EHAM at 180 to 320 kt, each reporting for the whole run, so that
# they stay inside the 100 nm range and the number of live aircraft is steady once all are created.
recording_of() {
    local n=$1 interval=$2 seconds=$3 description=$out/traffic-$1-$2-$3.flights
    python3 - "$description" "$n" "$interval" "$((seconds + 120))" "${types[@]}" <<'EOF'
import math, random, sys
out, n, interval, duration, types = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:]
random.seed(n)
with open(out, "w") as f:
    f.write(f"start 1767225600\ninterval {interval}\nairport EHAM 52.308601 4.76389 -11\n")
    for i in range(n):
        aircraft_type, airline = types[i % len(types)].split()
        distance, bearing = 40 * math.sqrt(random.random()) / 60, random.uniform(0, 2 * math.pi)
        lat = 52.3086 + distance * math.cos(bearing)
        lon = 4.7639 + distance * math.sin(bearing) / math.cos(math.radians(52.3))
        f.write(f"overflight {airline}{1000 + i} {aircraft_type} PH-M{i:04d} {4000000 + i} at={i % 60} "
                f"lat={lat:.5f} lon={lon:.5f} heading={random.randint(0, 359)} "
                f"alt={random.randint(30, 380) * 100} gs={random.randint(180, 320)} duration={duration}\n")
EOF
    "$build/tools/replaygen/corvane-replaygen" "$description" "${description%.flights}.rec" 2> /dev/null
    echo "${description%.flights}.rec"
}

# The threads of the embedded simulator: in real use their work is the simulator's, not Corvane's.
stand_in_threads='^(sim-frames)$'

# Samples /proc/PID every 2 s until the process ends: seconds since start, CPU ticks and RSS in kB;
# beside it, every thread's ticks and run time (ns) by its name.
sample() {
    local pid_file=$1 csv=$2 pid="" start
    for _ in $(seq 1 600); do [ -s "$pid_file" ] && break; sleep 0.5; done
    pid=$(cat "$pid_file")
    start=$(date +%s.%N)
    echo "seconds,ticks,rss_kb" > "$csv"
    echo "seconds,tid,name,ticks,run_ns" > "${csv%.csv}-threads.csv"
    while [ -r "/proc/$pid/stat" ]; do
        local stat rss now
        stat=$(cut -d')' -f2- "/proc/$pid/stat" 2>/dev/null) || break
        rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || break
        now=$(date +%s.%N)
        # Each thread as its tid, its name, its stat fields after the name and its run time; the name
        # (comm) may hold spaces, the stat line's fields after the ")" do not.
        threads=$(for task in /proc/$pid/task/*; do
            local line
            line=$(cat "$task/stat" 2>/dev/null) || continue
            printf '%s\t%s\t%s\t%s\n' "${task##*/}" "$(cat "$task/comm" 2>/dev/null)" "${line##*) }" \
                "$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)"
        done)
        [ -n "$rss" ] && awk -v t="$now" -v s="$start" -v st="$stat" -v rss="$rss" -v csv="$csv" \
            -v threads_csv="${csv%.csv}-threads.csv" -F'\t' '
            {split($3, f, " "); printf "%.1f,%s,%s,%d,%s\n", t - s, $1, $2, f[12] + f[13], ($4 == "" ? 0 : $4) >> threads_csv}
            END {split(st, f, " "); printf "%.1f,%d,%d\n", t - s, f[12] + f[13], rss >> csv}' <<< "$threads"
        sleep 2
    done
}

# The build run.sh makes, done first: the recordings need corvane-replaygen.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j8 > "$out/build.log" 2>&1

# The settings of a busy area: the traffic radius at its largest and every stand of the park airport
# open to a parked aircraft.
parameters='<parameter name="AUTO_RANGE" value="false"/><parameter name="LATERAL_RANGE" value="100"/>'
parameters+='<parameter name="CUSTOM_MAX_PARK" value="500"/><parameter name="CUSTOM_PARKING_PERCENTAGE" value="100"/>'

printf '%-12s %4s %6s %7s %7s %9s %10s %14s %10s %7s %8s\n' row min live static "CPU %" "CPU last" RSS "RSS growth" "RSS max" \
    "own %" "own last"
for row in "${rows[@]}"; do
    IFS=: read -r n interval row_minutes <<< "$row"
    if [ "$n" = idle ]; then row_minutes=$interval n=0 interval=2; fi
    seconds=$((${row_minutes:-$minutes} * 60))
    recording=$(recording_of "$n" "$interval" "$seconds")
    folder=$out/${row//:/-}
    rm -rf "$folder"
    mkdir -p "$folder"
    # A lock folder of its own: Corvane runs once per lock, and others on this machine may run it too.
    mkdir -m 700 "$folder/runtime"
    sample "$folder/pid" "$folder/samples.csv" &
    sampler=$!
    XDG_RUNTIME_DIR=$folder/runtime CORVANE_BUILD=$build CORVANE_RUN_SECONDS=$seconds CORVANE_RECORDING=$recording CORVANE_PARK_STANDS=$stands \
        CORVANE_PID_FILE=$folder/pid \
        CORVANE_PARAMETERS="$parameters" \
        bash scripts/run.sh > "$folder/run.log" 2>&1 || true
    wait "$sampler" || true
    cp run/simulator-trace.jsonl run/program/Log.txt "$folder/" 2> /dev/null || true
    python3 - "$row" "$folder" "$seconds" "$stand_in_threads" <<'EOF' || true
import csv, json, os, re, sys
row, folder, seconds, stand_in = sys.argv[1], sys.argv[2], float(sys.argv[3]), re.compile(sys.argv[4])
samples = [(float(r["seconds"]), int(r["ticks"]), int(r["rss_kb"]))
           for r in csv.DictReader(open(f"{folder}/samples.csv"))]
hz = os.sysconf("SC_CLK_TCK")
steady = [s for s in samples if 60 <= s[0] < seconds - 2] or samples
def cpu_of(window):
    return 100 * (window[-1][1] - window[0][1]) / hz / max(window[-1][0] - window[0][0], 1e-9)
thread_rows = [(float(r["seconds"]), r["tid"], r["name"], int(r["ticks"]), int(r.get("run_ns") or 0))
               for r in csv.DictReader(open(f"{folder}/samples-threads.csv"))]
# Each thread's ticks and run time over a window of samples, by name (threads of one name summed).
def threads_over(window):
    first, last_seen = {}, {}
    for t, tid, name, ticks, run_ns in thread_rows:
        if window[0][0] <= t <= window[-1][0]:
            first.setdefault(tid, (name, ticks, run_ns))
            last_seen[tid] = (ticks, run_ns)
    by_name = {}
    for tid, (name, ticks0, run0) in first.items():
        ticks, run_ns = by_name.get(name, (0, 0))
        by_name[name] = (ticks + last_seen[tid][0] - ticks0, run_ns + last_seen[tid][1] - run0)
    return by_name, max(window[-1][0] - window[0][0], 1e-9)
def own_of(window):
    by_name, span = threads_over(window)
    return 100 * sum(run_ns for name, (_, run_ns) in by_name.items() if not stand_in.match(name)) / 1e9 / span
cpu, own = cpu_of(steady), own_of(steady)
by_name, span = threads_over(steady)
with open(f"{folder}/threads.txt", "w") as f:
    f.write(f"{'thread':<16} {'ticks':>9} {'run time':>10}\n")
    for name, (ticks, run_ns) in sorted(by_name.items(), key=lambda item: -item[1][1]):
        f.write(f"{name:<16} {100 * ticks / hz / span:7.2f} % {100 * run_ns / 1e9 / span:8.2f} %\n")
half = [s for s in steady if s[0] >= (steady[0][0] + steady[-1][0]) / 2]
mt, mr = sum(s[0] for s in half) / len(half), sum(s[2] for s in half) / len(half)
slope = sum((s[0] - mt) * (s[2] - mr) for s in half) / max(sum((s[0] - mt) ** 2 for s in half), 1e-9)
# Live and static objects from the trace: created minus removed up to each moment; the maximum over
# the last minute before the exit began (the exit removes them all).
events, tail = [], {}
try:
    for line in open(f"{folder}/simulator-trace.jsonl"):
        e = json.loads(line)
        if e["kind"] == "created":
            tail[e["object"]] = e.get("text", "").rsplit(" | ", 1)[-1]
            events.append((e["time"], e["object"], 1))
        elif e["kind"] == "removed" and e["object"] in tail:
            events.append((e["time"], e["object"], -1))
except FileNotFoundError:
    pass
live = static = best_live = best_static = 0
for t, obj, d in sorted(events):
    if t > seconds - 2:
        break
    if tail[obj].endswith("*"):
        static += d
    else:
        live += d
    if t >= seconds - 62:
        best_live, best_static = max(best_live, live), max(best_static, static)
best_live, best_static = max(best_live, live), max(best_static, static)
before_exit = [s for s in samples if s[0] < seconds - 2] or samples
last = [s for s in before_exit if s[0] >= before_exit[-1][0] - 60]
cpu_last, own_last = cpu_of(last), own_of(last)
print(f"{row:<12} {seconds / 60:>4.0f} {best_live:>6} {best_static:>7} {cpu:>7.2f} {cpu_last:>9.2f} {before_exit[-1][2] / 1024:>7.1f} MB "
      f"{slope * 60 / 1024:>+8.2f} MB/min {max(s[2] for s in samples) / 1024:>7.1f} MB {own:>7.2f} {own_last:>8.2f}")
EOF
    [ "$(wc -l < "$folder/samples.csv")" -gt 1 ] || echo "$row: no samples (Corvane did not run; see $folder/run.log)"
done
echo "(run folders under $out)"
