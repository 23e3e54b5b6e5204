#!/bin/sh
# Builds the fuzz targets with clang++ and libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer
# on) in build-fuzz-clang/ and runs each for a while.
#
#   fuzz/run-fuzzers.sh [SECONDS] [TARGET ...]
#
# SECONDS per target (default 60; 0 only builds); TARGETs are the input names (traffic, weather, zip, ...;
# default: all). Each run starts from fuzz/corpus/<target>/ and fuzz/regressions/<target>/ and
# grows its own corpus in build-fuzz-clang/corpus/<target>/; crashing or invariant-breaking inputs
# land in build-fuzz-clang/findings/<target>/. fuzz/dict/<target>.dict, when there, gives the
# format's words. Minimise one with
#   build-fuzz-clang/fuzz/fuzz_<target> -minimize_crash=1 -runs=20000 <input>
# and keep it as fuzz/regressions/<target>/<what-it-shows> (fuzz/pending/<target>/ until fixed).
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${CORVANE_FUZZ_BUILD:-$source_dir/build-fuzz-clang}
all="traffic weather versionReply parameters encodedLines airportFile learnedAirportFile liveriesScanned regcodeFile aigRegcodes zip dbase fixes airportList userCfg aircraftCfg bgl manifest"
targets=${*:-$all}

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Fuzz \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCORVANE_FUZZ_LIBFUZZER=ON -DCORVANE_BUILD_BENCH=OFF >"$build_dir.configure.log" 2>&1 ||
    { cat "$build_dir.configure.log"; exit 1; }
build_targets=""
for t in $targets; do build_targets="$build_targets fuzz_$t"; done
# shellcheck disable=SC2086
cmake --build "$build_dir" -j"$(nproc)" --target $build_targets
[ "$seconds" -eq 0 ] && exit 0

max_len() {
    case $1 in
        zip) echo 65536 ;;
        airportFile|learnedAirportFile|liveriesScanned|dbase|parameters|aigRegcodes|fixes|bgl) echo 16384 ;;
        *) echo 4096 ;;
    esac
}

failed=""
for t in $targets; do
    corpus="$build_dir/corpus/$t"
    findings="$build_dir/findings/$t"
    mkdir -p "$corpus" "$findings"
    seeds=""
    for d in "$source_dir/fuzz/corpus/$t" "$source_dir/fuzz/regressions/$t"; do
        [ -d "$d" ] && seeds="$seeds $d"
    done
    dict=""
    [ -f "$source_dir/fuzz/dict/$t.dict" ] && dict="-dict=$source_dir/fuzz/dict/$t.dict"
    echo "=== $t: ${seconds}s"
    # shellcheck disable=SC2086
    if ! "$build_dir/fuzz/fuzz_$t" "$corpus" $seeds $dict -max_total_time="$seconds" -max_len="$(max_len "$t")" \
            -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
            >"$build_dir/findings/$t.log" 2>&1; then
        failed="$failed $t"
        grep -E "invariant broken|ERROR: |SUMMARY|runtime error" "$build_dir/findings/$t.log" | head -5 || true
    fi
    grep -E "stat::number_of_executed_units|cov: " "$build_dir/findings/$t.log" | tail -2 || true
done

if [ -n "$failed" ]; then
    echo "findings in:$failed (inputs in $build_dir/findings/, logs beside them)"
    exit 1
fi
echo "no findings"
