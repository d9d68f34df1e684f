#!/bin/sh
# Whole-program timings of the rule atlas (all cores against one) and of an animation against the
# still picture of the same history, each with its ratio in the same run.
# Usage: bench/atlas_and_animation.sh [BUILD_FOLDER]
set -eu
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

echo "atlas of the rule numbers 2..4095 (mode 3), 100000 iterations each: 409400000 ant-steps"
all=$(seconds "$build/virn-atlas" --numbers 2..4095 --mode 3 --iterations 100000 -o "$work/all.png")
one=$(seconds "$build/virn-atlas" --numbers 2..4095 --mode 3 --iterations 100000 -j 1 -o "$work/one.png")
cmp -s "$work/all.png" "$work/one.png" || { echo "the mosaics differ"; exit 1; }
echo "  all $(nproc) cores: $all s ($(awk "BEGIN { printf \"%.0f\", 409.4 / $all }") M ant-steps/s)"
echo "  one core:      $one s ($(awk "BEGIN { printf \"%.0f\", 409.4 / $one }") M ant-steps/s)"
echo "  all cores / one core, same run: $(awk "BEGIN { printf \"%.3f\", $all / $one }")"

echo "animation of a 10 M-step run (RRLLLRLLLRRR), 200 frames, against its still picture"
"$build/virn-atlas" RRLLLRLLLRRR --iterations 1e7 --histories "$work" -o "$work/tile.png" 2>/dev/null
still=$(seconds "$build/virn-render" "$work/RRLLLRLLLRRR.vrn" -o "$work/still.png")
animation=$(seconds "$build/virn-render" "$work/RRLLLRLLLRRR.vrn" --animate "$work/run.gif")
echo "  still picture: $still s, $(stat -c %s "$work/still.png") bytes"
echo "  animation:     $animation s, $(stat -c %s "$work/run.gif") bytes"
echo "  animation / still picture, same run: $(awk "BEGIN { printf \"%.3f\", $animation / $still }")"
