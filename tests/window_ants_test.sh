#!/usr/bin/env bash
# The ants in a real window: a run of one ant paused after its first move, zoomed to 8x under an
# Xvfb display, shows the ant's cell framed and its heading's wedge while the picture saved with
# F12 stays the screen as it was at 1x; a right click follows the ant through more than a thousand
# moves at a step delay of 8192; the title's measured speed, at that delay and at full speed, is
# within a fifth of the moves counted over the same seconds;
# in the pattern editor a click followed by P sets the clicked pixel; and the ant of a history
# replayed on start is marked too.
#
#   bash tests/window_ants_test.sh BUILD_DIR
#
# Without Xvfb, xdotool or ImageMagick the test is skipped (exit 0), except under CI (CI=true).
set -uo pipefail

build=$(cd "${1:?usage: window_ants_test.sh BUILD_DIR}" && pwd)
timeoutSeconds=${VIRN_E2E_TIMEOUT:-150}

testName=window_ants
source "$(dirname "$0")/support/window.sh"
requireTools Xvfb xdotool import convert compare
[ -x "$build/virn" ] || { echo "window_ants: $build/virn has not been built"; exit 1; }
makeWork ants
startXvfb 1280x1024x24
startVirn

shot() { import -window "$window" "$work/$1" 2>/dev/null; }
title() { xdotool getwindowname "$window"; }
drawn() { shot intro.png && [ "$(convert "$work/intro.png" -format '%k' info: 2>/dev/null)" -gt 1 ] 2>/dev/null; }
waitFor "the intro screen" drawn

# New, prompting on, LR with one ant at the centre heading up, no wall pause, a pause at
# iteration 1.
xdotool key space Return p
xdotool type --delay 30 'LR'
xdotool key Return Return Return
for answer in C C U n 1; do
    xdotool type --delay 30 "$answer"
    xdotool key Return
done
# The run pauses after its first move: the arena then holds one pixel of colour 1.
paused() {
    shot whole.png && [ "$(convert "$work/whole.png" -crop 788x558+6+36 +repage txt:- 2>/dev/null | grep -c '#0000AA')" = 1 ]
}
waitFor "the run paused after one move" paused
sleep 0.5
shot whole.png || fail "no screenshot at 1x"

# The marks' yellow green pixels of a screenshot as "x y" lines.
marks() { convert "$work/$1" txt:- 2>/dev/null | awk -F'[,: ]+' 'NR > 1 && /#AAD700/ { print $1, $2 }'; }

xdotool mousemove --window "$window" 400 300
for _ in 1 2 3 4 5; do xdotool click 4; done
zoomed() { title | grep -q 'zoom 8x'; }
waitFor "zoom 8x" zoomed
# The extent of the marks as "left right top bottom".
extent() {
    awk 'NR == 1 { a = $1; b = $1; c = $2; d = $2 }
        { if ($1 < a) a = $1; if ($1 > b) b = $1; if ($2 < c) c = $2; if ($2 > d) d = $2 } END { print a, b, c, d }' "$@"
}
# At 8x the inner frame is 10 x 10 around the 8 x 8 block.
marked() {
    shot zoomed.png && marks zoomed.png >"$work/marks" || return 1
    read -r left right top bottom < <(extent "$work/marks")
    [ "${left:-x}" != x ] && [ $((right - left)) -eq 9 ] && [ $((bottom - top)) -eq 9 ]
}
waitFor "the ant's mark, a frame of 10 x 10" marked
# The wedge lies in the half the ant faces.
heading=$(awk -v l="$left" -v t="$top" '$1 > l && $1 < l + 9 && $2 > t && $2 < t + 9 {
        if ($2 <= t + 4) up++; else down++; if ($1 <= l + 4) lt++; else rt++ }
    END { if (!down && lt == rt) print "up"; else if (!up && lt == rt) print "down";
          else if (!rt && up == down) print "left"; else if (!lt && up == down) print "right"; else print "none" }' "$work/marks")
[ "$heading" != none ] || fail "no heading wedge inside the frame"
echo "window_ants: at 8x the ant's cell is framed at $((left + 1)),$((top + 1)) with its wedge facing $heading"

# The screen's bytes are what the window showed at 1x.
xdotool key F12
picture() { ls "$work"/virn-*.png >/dev/null 2>&1; }
waitFor "the F12 picture" picture
sleep 0.5
differing=$(compare -metric AE "$work/whole.png" "$(ls "$work"/virn-*.png | head -1)" null: 2>&1)
[ "$differing" = 0 ] || fail "the F12 picture differs from the 1x screen in $differing pixels"

# Follow, run on at 325 moves a second, and keep the ant's block in the middle: at 8x the area of
# 800 x 568 shows 100 x 71 pixels, so the block starts at window 400, 312 and its frame at 399, 311.
xdotool click 3
following() { title | grep -q 'following ant 1'; }
waitFor "following ant 1" following
xdotool key space s s s s s s
slowed() { title | grep -q 'delay 8192: '; }
waitFor "the delay of 8192 in the title" slowed
centred() {
    shot follow.png || return 1
    [ "$(marks follow.png | extent)" = "399 408 311 320" ]
}
for pass in 1 2 3 4; do
    sleep 1
    waitFor "the ant in the middle of the view, pass $pass" centred
    following || fail "following ended by itself: $(title)"
done
echo "window_ants: followed through 4 s, the ant's block in the middle throughout"

# The measured speed against the moves counted over the same seconds: the iterations of the run
# at two pauses, read from the history in F12 pictures, over the time it ran between them.
iterationsIn() {
    identify -verbose "$1" 2>/dev/null | awk '/^    virn-history: VIRN HIST V1/ { n = 1; next } n { if (++n == 9) { print $1; exit } }'
}
pausedCount() {
    rm -f "$work"/virn-*.png
    xdotool key space
    sleep 0.3
    xdotool key F12
    waitFor "the F12 picture" picture
    sleep 0.3
    iterationsIn "$(ls "$work"/virn-*.png | head -1)"
}
# Measures over 5 s of running from a pause; `pattern` picks the figure and its unit from the title.
compareSpeed() {
    local pattern=$1 before after from to figure counted value unit
    before=$(pausedCount)
    xdotool key space "${@:2}"
    from=$(date +%s%N)
    sleep 5  # the title names the saved picture for 4 s
    figure=$(title | sed -n "s/.*$pattern \\([0-9.]*\\) \\([kMG] \\)\\{0,1\\}moves\\/s.*/\\1 \\2/p")
    to=$(date +%s%N)
    after=$(pausedCount)
    [ -n "$figure" ] || fail "no measured speed in the title: $(title)"
    [ -n "$before" ] && [ -n "$after" ] || fail "no iterations in the pictures' histories"
    read -r value unit <<<"$figure"
    counted=$(awk -v a="$before" -v b="$after" -v t0="$from" -v t1="$to" 'BEGIN { printf "%.0f", (b - a) / ((t1 - t0) / 1e9) }')
    said="the title's $value ${unit:+$unit }moves/s against $counted counted over the same seconds ($before to $after)"
    awk -v v="$value" -v u="${unit:-}" -v c="$counted" 'BEGIN {
            s = v * (u == "k" ? 1e3 : u == "M" ? 1e6 : u == "G" ? 1e9 : 1); exit !(s > 0.8 * c && s < 1.2 * c) }'
}
# The title's figure is the last half second's and the count the whole run's: on a machine busy with
# other work the two can part by chance, so a measure gets three tries, all of which a wrong figure
# fails.
speedHolds() {
    local try said=""
    for try in 1 2 3; do
        if compareSpeed "$@"; then
            echo "window_ants: $said"
            return 0
        fi
        echo "window_ants: try $try: $said"
        xdotool key space  # a measure ends paused; the next one starts from a running run
        sleep 0.3
    done
    fail "the title's measured speed is not within a fifth of the moves counted: $said"
}
speedHolds 'delay 8192:'
# F halves the delay, down to full speed (F at full speed leaves it there).
speedHolds 'full speed,' f f f f f f f f f f f f f f f
xdotool key space

# The editor: pause, New, the options menu, the start pattern menu, D. At 8x a click puts the
# cross on the pixel under the pointer, and P sets the pixel in the colour the options menu set, 1.
xdotool key space n Return s d
sleep 1
xdotool click 2
xdotool mousemove --window "$window" 200 200
for _ in 1 2 3 4 5; do xdotool click 4; done
waitFor "zoom 8x in the editor" zoomed
xdotool mousemove --window "$window" 300 250
underPointer() { title | grep -q 'x [0-9]* y [0-9]* colour 0'; }
waitFor "the pixel under the pointer in the title" underPointer
read -r x y < <(title | sed -n 's/.* x \([0-9]*\) y \([0-9]*\) colour.*/\1 \2/p')
xdotool click 1
xdotool key p
sleep 0.5
xdotool key q
rm -f "$work"/virn-*.png
sleep 0.5
xdotool key F12
waitFor "the F12 picture of the pattern" picture
sleep 0.5
colour=$(convert "$(ls "$work"/virn-*.png | head -1)" -format "%[hex:p{$x,$y}]" info: 2>/dev/null)
[ "${colour:0:6}" = 0000AA ] || fail "pixel $x, $y is $colour after the click and P, not colour 1"
echo "window_ants: a click at window 300, 250 and P set pixel $x, $y"

# A history replayed on start: its ant is marked in the history menu that follows.
kill -KILL "$virnPid" 2>/dev/null
wait "$virnPid" 2>/dev/null
windowGone() { ! xdotool search --name '^VIRN' >/dev/null 2>&1; }
waitFor "the first window to go" windowGone
printf 'VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n 1\r\nLR\r\n 1 \r\n 0 \r\n 1 \r\n 400 \r\n 300 \r\n 0 \r\n' >"$work/one.vrn"
startVirn one.vrn
replayed() {
    shot whole.png && [ "$(convert "$work/whole.png" -crop 788x558+6+36 +repage txt:- 2>/dev/null | grep -c '#0000AA')" = 1 ]
}
waitFor "the replay of one move" replayed
xdotool mousemove --window "$window" 400 300
for _ in 1 2 3 4 5; do xdotool click 4; done
waitFor "the replayed ant's mark, a frame of 10 x 10" marked
echo "window_ants: the replayed ant is marked in the history menu"
exit 0
