#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ into build-fuzz (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for FUZZ_SECONDS seconds, starting from its seed corpus.
# Fails when any target reports a crash, a hang, a leak or a sanitizer finding; the input that
# caused it is kept in build-fuzz/artifacts/<target>/.
#
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_TARGETS  the targets to run (default: every tests/fuzz/*.cpp)
#   FUZZ_JOBS     compile jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
out=$root/build-fuzz
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$cxx" ]; then
    echo "fuzz: clang++ is not installed (make fuzz installs it)" >&2
    exit 1
fi

# The fuzz build is a CMake build of its own: the same source lists as every other build, each
# library instrumented, and one program per fuzz target in $out/fuzz.
CXX="$cxx" cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Debug -DVIRN_FUZZ=ON >/dev/null
cmake --build "$out" --target fuzz_targets -j "$jobs" >/dev/null

targets=${FUZZ_TARGETS:-$(cd tests/fuzz && ls *.cpp | sed 's/\.cpp$//')}
status=0
summary=()
for t in $targets; do
    work=$out/corpus/$t
    artifacts=$out/artifacts/$t
    mkdir -p "$work" "$artifacts"
    maxLen=4096
    case $t in history_file|pattern_file|history_picture|census_state) maxLen=65536 ;; esac
    log=$out/$t.log
    echo "fuzz: $t for ${seconds}s"
    set +e
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$out/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$maxLen \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    set -e
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    if [ $rc -ne 0 ]; then
        status=1
        summary+=("$t: FINDING after ${runs:-?} runs (exit $rc), see $log and $artifacts/")
        grep -E 'ERROR|SUMMARY|check failed|runtime error|Test unit written' "$log" | head -20 >&2 || true
    else
        summary+=("$t: ${runs:-?} runs in ${seconds}s, no finding")
    fi
done
printf 'fuzz: %s\n' "${summary[@]}"
exit $status
