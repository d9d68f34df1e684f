#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ into build-fuzz (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for FUZZ_SECONDS seconds, starting from its seed corpus.
# Fails when any target reports a crash, a hang, a leak or a sanitizer finding; the input that
# caused it is kept in build-fuzz/artifacts/<target>/.
#
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_TARGETS  the targets to run (default: every tests/fuzz/*.cpp)
#   FUZZ_JOBS     compile jobs (default: the number of processors)
#   GLYPH_BUILD   the CMake build folder that generates the glyph table (default build-robust)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
glyphBuild=${GLYPH_BUILD:-build-robust}
out=$root/build-fuzz
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$cxx" ]; then
    echo "fuzz: clang++ is not installed (make fuzz installs it)" >&2
    exit 1
fi

# The glyph table comes from the project's own converter, built by CMake.
# The version header is written by CMake's configure step.
if [ ! -f "$glyphBuild/generated/glyphs.inc" ] || [ ! -f "$glyphBuild/generated/version.h" ]; then
    cmake -S . -B "$glyphBuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$glyphBuild" --target glyphs -j "$jobs" >/dev/null
fi

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
glyphs=$(cd "$glyphBuild/generated" && pwd)
flags="-std=c++20 -O1 -g $sanitize -I$root -I$glyphs"
mkdir -p "$out/obj"

# The program's sources the readers and drawers need: everything but the SDL adapter and main.
sources=$(ls core/*.cpp screen/*.cpp history/*.cpp pattern/*.cpp dialogue/*.cpp 2>/dev/null |
          grep -v -E '^(screen/sdl_.*|dialogue/main)\.cpp$')
newestHeader=$(find core screen history pattern dialogue tests/fuzz -name '*.h' -printf '%T@ %p\n' |
               sort -n | tail -1 | cut -d' ' -f2)
stale=()
objects=()
for src in $sources; do
    obj=$out/obj/$(echo "$src" | tr / _).o
    objects+=("$obj")
    if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ "$newestHeader" -nt "$obj" ]; then stale+=("$src"); fi
done
# Objects of sources that are gone (a placeholder file removed) must not be linked.
for obj in "$out"/obj/*.o; do
    [ -e "$obj" ] || continue
    keep=0
    for o in "${objects[@]}"; do [ "$o" = "$obj" ] && keep=1 && break; done
    [ $keep = 1 ] || rm -f "$obj"
done
if [ ${#stale[@]} -gt 0 ]; then
    echo "fuzz: compiling ${#stale[@]} source(s)"
    printf '%s\n' "${stale[@]}" |
        xargs -P "$jobs" -I{} sh -c 'o="$1/obj/$(echo "$2" | tr / _).o"; exec "$3" $4 -fsanitize=fuzzer-no-link -c "$2" -o "$o"' \
            _ "$out" {} "$cxx" "$flags"
fi

targets=${FUZZ_TARGETS:-$(cd tests/fuzz && ls *.cpp | sed 's/\.cpp$//')}
for t in $targets; do
    if [ ! -f "$out/$t" ] || [ "tests/fuzz/$t.cpp" -nt "$out/$t" ] || [ -n "$(find "$out/obj" -newer "$out/$t" -name '*.o')" ]; then
        $cxx $flags -fsanitize=fuzzer "tests/fuzz/$t.cpp" "${objects[@]}" -lpng -lz -o "$out/$t"
    fi
done

status=0
summary=()
for t in $targets; do
    work=$out/corpus/$t
    artifacts=$out/artifacts/$t
    mkdir -p "$work" "$artifacts"
    maxLen=4096
    case $t in history_file|pattern_file|history_picture) maxLen=65536 ;; esac
    log=$out/$t.log
    echo "fuzz: $t for ${seconds}s"
    set +e
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$out/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$maxLen \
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
