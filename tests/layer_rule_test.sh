#!/usr/bin/env bash
# The layer rule holds at build time: a project of two layers built with the build's own layer
# checks (cmake/layers.cmake) builds while the lower layer keeps to itself, and fails with the
# rule named when the lower layer includes the upper one's header or calls its function.
#
#   bash tests/layer_rule_test.sh BUILD_DIR
set -uo pipefail

source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/virn-layer-rule-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "layer rule: FAILED: $*"
    exit 1
}

mkdir -p "$work/project/low" "$work/project/high"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.24)
project(layer_rule CXX)
include($source/cmake/layers.cmake)
add_subdirectory(low)
add_subdirectory(high)
CMAKE
cat >"$work/project/low/CMakeLists.txt" <<'CMAKE'
add_library(low STATIC low.cpp)
target_include_directories(low PUBLIC ${PROJECT_SOURCE_DIR})
virn_layer(low)
CMAKE
cat >"$work/project/high/CMakeLists.txt" <<'CMAKE'
add_library(high STATIC high.cpp)
target_include_directories(high PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(high PUBLIC low)
virn_layer(high)
CMAKE
echo 'int low();' >"$work/project/low/low.h"
echo 'int high();' >"$work/project/high/high.h"
printf '#include "high/high.h"\n#include "low/low.h"\nint high() { return low() + 1; }\n' >"$work/project/high/high.cpp"
echo 'int low() { return 1; }' >"$work/project/low/low.cpp"

cmake -S "$work/project" -B "$work/build" >"$work/configure.log" 2>&1 || fail "configure: $(cat "$work/configure.log")"

# Each case: the lower layer's source, whether the build passes, and what its output must say.
cases=(
    'keeps to itself|#include "low/low.h"\nint low() { return 1; }|pass|'
    'includes upward|#include "low/low.h"\n#include "high/high.h"\nint low() { return 1; }|fail|low/low.cpp includes "high/high.h"'
    'includes upward through ..|#include "../high/high.h"\nint low() { return 1; }|fail|low/low.cpp includes "../high/high.h"'
    'calls upward|int high();\nint low() { return high(); }|fail|undefined reference to `high()'"'"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name code outcome expected <<<"$entry"
    printf "$code\n" >"$work/project/low/low.cpp"
    cmake --build "$work/build" >"$work/build.log" 2>&1
    built=$?
    if [ "$outcome" = pass ]; then
        [ $built -eq 0 ] || fail "a lower layer that $name does not build: $(cat "$work/build.log")"
        continue
    fi
    [ $built -ne 0 ] || fail "a lower layer that $name builds"
    grep -qF "low breaks the layer rule" "$work/build.log" || fail "$name: the rule is not named: $(cat "$work/build.log")"
    grep -qF -- "$expected" "$work/build.log" || fail "$name: no '$expected' in: $(cat "$work/build.log")"
done
echo "layer rule: ${#cases[@]} cases as expected"
exit 0
