#!/usr/bin/env bash
# The mouse in a real window: the program started on a history of one move leaves one lit pixel;
# two turns of the wheel over it under an Xvfb display must show it as a 3 x 3 block under the
# pointer, with the title naming the pixel and the zoom.
#
#   bash tests/window_zoom_test.sh BUILD_DIR
#
# Without Xvfb, xdotool or ImageMagick the test is skipped (exit 0), except under CI (CI=true).
set -uo pipefail

build=$(cd "${1:?usage: window_zoom_test.sh BUILD_DIR}" && pwd)
timeoutSeconds=${VIRN_E2E_TIMEOUT:-60}

testName=window_zoom
source "$(dirname "$0")/support/window.sh"
requireTools Xvfb xdotool import convert
[ -x "$build/virn" ] || { echo "window_zoom: $build/virn has not been built"; exit 1; }
makeWork zoom
startXvfb 1280x1024x24

# One move of LR from (400, 300): that pixel turns colour 1 and nothing else in the arena is lit.
printf 'VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n 1\r\nLR\r\n 1 \r\n 0 \r\n 1 \r\n 400 \r\n 300 \r\n 0 \r\n' >"$work/one.vrn"
startVirn one.vrn

# The lit pixels of the arena (below the two text rows, inside the border) as "x y" lines.
lit() {
    import -window "$window" "$work/shot.png" 2>/dev/null || return 1
    convert "$work/shot.png" -crop 788x558+6+36 +repage txt:- 2>/dev/null |
        awk -F'[,: ]+' 'NR > 1 && $0 ~ /#0000AA/ { print $1 + 6, $2 + 36 }' >"$work/lit"
}
replayed() { lit && [ "$(cat "$work/lit")" = "400 300" ]; }
waitFor "the replay's one lit pixel at 400 300" replayed

xdotool mousemove --window "$window" 400 300
xdotool click 4
xdotool click 4
zoomed() { xdotool getwindowname "$window" | grep -q 'x 400 y 300 colour 1  zoom 3x'; }
waitFor "the title naming the pixel and zoom 3x" zoomed
block() { lit && [ "$(wc -l <"$work/lit")" -eq 9 ]; }
waitFor "the zoomed picture" block
read -r minX maxX minY maxY < <(awk 'NR == 1 { a = $1; b = $1; c = $2; d = $2 }
    { if ($1 < a) a = $1; if ($1 > b) b = $1; if ($2 < c) c = $2; if ($2 > d) d = $2 }
    END { print a, b, c, d }' "$work/lit")
[ $((maxX - minX)) -eq 2 ] && [ $((maxY - minY)) -eq 2 ] || fail "lit pixels not a 3 x 3 block: $(tr '\n' ';' <"$work/lit")"
[ "$minX" -le 400 ] && [ "$maxX" -ge 400 ] && [ "$minY" -le 300 ] && [ "$maxY" -ge 300 ] ||
    fail "the block $minX..$maxX x $minY..$maxY is not under the pointer"
row=$(convert "$work/shot.png" -crop 800x32+0+0 +repage -format '%k' info:)
[ "$row" -gt 1 ] || fail "the text rows are not drawn over the zoomed arena"
echo "window_zoom: the pixel is a 3 x 3 block at $minX..$maxX x $minY..$maxY under the pointer"
exit 0
