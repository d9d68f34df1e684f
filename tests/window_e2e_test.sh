#!/usr/bin/env bash
# The program in a real window: the typical use typed with xdotool on an Xvfb display, prompting
# on so that the ant starts at the centre heading up and pauses at iteration 2000, the history
# saved from the history menu, and the arena of a screenshot compared pixel for pixel with the
# picture virn-render makes of the saved file.
#
#   bash tests/window_e2e_test.sh BUILD_DIR
#
# Without Xvfb, xdotool or ImageMagick the test is skipped (exit 0), except under CI (CI=true),
# where it fails.
set -uo pipefail

build=$(cd "${1:?usage: window_e2e_test.sh BUILD_DIR}" && pwd)
timeoutSeconds=${VIRN_E2E_TIMEOUT:-120}

testName=window_e2e
source "$(dirname "$0")/support/window.sh"
requireTools Xvfb xdotool import compare convert
for program in virn virn-render; do
    if [ ! -x "$build/$program" ]; then
        echo "window_e2e: $build/$program has not been built"
        exit 1
    fi
done

makeWork e2e
startXvfb 1024x768x24
echo "window_e2e: display $DISPLAY"

startVirn

shot() { import -window "$window" "$1" 2>/dev/null; }
# The arena interior of a picture as raw RGB bytes.
arena() { convert "$1" -crop 788x558+6+36 +repage -depth 8 "rgb:$2"; }
# True when the window shows more than one colour (the intro has been drawn).
drawn() {
    shot "$work/intro.png" || return 1
    [ "$(convert "$work/intro.png" -format '%k' info: 2>/dev/null)" -gt 1 ] 2>/dev/null
}
waitFor "the intro screen" drawn

# Intro: any key is New and opens the rule prompt; an empty answer opens the options menu, where
# P turns prompting on and returns to the rule prompt.
xdotool key space
xdotool key Return
xdotool key p
# The rule set, one ant per rule, no colour shift, the ant at the centre heading up, no wall
# pause, pause at iteration 2000.
xdotool type --delay 30 'LR'
xdotool key Return Return Return
xdotool type --delay 30 'C'
xdotool key Return
xdotool type --delay 30 'C'
xdotool key Return
xdotool type --delay 30 'U'
xdotool key Return
xdotool type --delay 30 'n'
xdotool key Return
xdotool type --delay 30 '2000'
xdotool key Return

# The run pauses by itself at 2000 iterations: wait until the arena has changed from the intro's
# and then stays the same over two screenshots a second apart.
arena "$work/intro.png" "$work/intro.rgb"
previous=""
settled() {
    shot "$work/run.png" || return 1
    arena "$work/run.png" "$work/run.rgb" || return 1
    cmp -s "$work/run.rgb" "$work/intro.rgb" && return 1
    local sum
    sum=$(md5sum <"$work/run.rgb")
    if [ "$sum" = "$previous" ]; then return 0; fi
    previous=$sum
    sleep 0.5
    return 1
}
waitFor "the run to pause at iteration 2000" settled

# Paused menu: H opens the history menu, S its save dialogue.
xdotool key h
xdotool key s
xdotool type --delay 30 'e2e'
xdotool key Return
saved() { [ -s "$work/e2e.vrn" ]; }
waitFor "the history file e2e.vrn" saved

shot "$work/window.png" || fail "no screenshot of the window"
"$build/virn-render" "$work/e2e.vrn" -o "$work/render.png" || fail "virn-render could not replay e2e.vrn"
arena "$work/window.png" "$work/window.rgb" || fail "cannot read the screenshot"
arena "$work/render.png" "$work/render.rgb" || fail "cannot read the rendered picture"

# The file holds what was typed: one run of LR, one ant at the centre heading up, 2000 iterations.
expected=$(printf 'VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n 1\r\nLR\r\n 1 \r\n 0 \r\n 2000 \r\n')
head -c ${#expected} "$work/e2e.vrn" | cmp -s - <(printf '%s' "$expected") ||
    fail "unexpected history file: $(head -c 200 "$work/e2e.vrn" | od -c | head -5)"

if ! cmp -s "$work/window.rgb" "$work/render.rgb"; then
    differing=$(compare -metric AE "$work/window.png[788x558+6+36]" "$work/render.png[788x558+6+36]" null: 2>&1)
    VIRN_E2E_KEEP=1
    fail "the arena on screen differs from virn-render's picture in $differing pixels"
fi
lit=$(convert "$work/window.png" -crop 788x558+6+36 +repage -fill white +opaque black -colorspace gray \
      -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
[ "${lit:-0}" -gt 0 ] || fail "the arena is empty: the ant did not run"
echo "window_e2e: arena identical to virn-render's picture (788 x 558 pixels, $lit not black)"

# A logout as the session manager makes it: SIGTERM, which leaves the error screen up but saves the
# runs first (SIGKILL follows it within seconds), then SIGHUP, which saves them and ends with 129.
rescues() { ls "$work"/virn-rescue-*.vrn 2>/dev/null | wc -l; }
kill -TERM "$virnPid"
rescuedOnce() { [ "$(rescues)" -ge 1 ]; }
waitFor "the rescue file after SIGTERM" rescuedOnce
sleep 0.5
kill -0 "$virnPid" 2>/dev/null || fail "virn ended on SIGTERM instead of showing its error screen"
cmp -s "$work/e2e.vrn" "$(ls "$work"/virn-rescue-*.vrn | head -1)" || fail "the rescue file after SIGTERM is not the history"
grep -q 'terminated (SIGTERM); the history was saved in virn-rescue-' "$work/virn.log" ||
    fail "standard error does not name the rescue file"
kill -HUP "$virnPid"
wait "$virnPid"
status=$?
virnPid=""
grep -q 'the login ended (SIGHUP); the history was saved in virn-rescue-' "$work/virn.log" ||
    fail "standard error does not name the rescue file after SIGHUP"
# The sanitizer build's leak check at the end, which finds what the window system's libraries keep,
# turns every status into its own 1.
if ! grep -q 'LeakSanitizer' "$work/virn.log"; then
    [ "$status" = 129 ] || fail "virn ended with status $status on SIGHUP, not 129"
fi
[ "$(rescues)" -eq 2 ] || fail "SIGHUP left $(rescues) rescue files, not a second one"
echo "window_e2e: SIGTERM kept the runs and the error screen, SIGHUP kept them and ended with 129"
exit 0
