#!/usr/bin/env bash
# The program in a real window, keys without text and the end of the display: Tab starts from the
# intro, F1 pauses a run and Delete continues it; then the X server ends under the running ant and
# the program ends with status 1, leaving the history in a rescue file that virn-render replays.
#
#   bash tests/window_keys_test.sh BUILD_DIR
#
# Without Xvfb, xdotool or ImageMagick the test is skipped (exit 0), except under CI (CI=true),
# where it fails.
set -uo pipefail

build=$(cd "${1:?usage: window_keys_test.sh BUILD_DIR}" && pwd)
timeoutSeconds=${VIRN_E2E_TIMEOUT:-120}

testName=window_keys
source "$(dirname "$0")/support/window.sh"
requireTools Xvfb xdotool import convert
makeWork keys
startXvfb 1024x768x24

startVirn

# The two text rows at the top of the window, as raw bytes.
rows() { import -window "$window" "$work/shot.png" 2>/dev/null && convert "$work/shot.png" -crop 800x32+0+0 +repage -depth 8 "rgb:$1"; }
drawn() { rows "$work/intro.rgb" && [ "$(convert "$work/shot.png" -format '%k' info: 2>/dev/null)" -gt 1 ] 2>/dev/null; }
waitFor "the intro screen" drawn
# Running: the iteration count on row 2 changes between two looks; paused: it stays.
moving() { rows "$work/a.rgb"; sleep 0.4; rows "$work/b.rgb"; ! cmp -s "$work/a.rgb" "$work/b.rgb"; }
still() { rows "$work/a.rgb"; sleep 0.4; rows "$work/b.rgb"; cmp -s "$work/a.rgb" "$work/b.rgb"; }

xdotool key Tab
promptShown() { rows "$work/prompt.rgb" && ! cmp -s "$work/prompt.rgb" "$work/intro.rgb"; }
waitFor "Tab to start from the intro" promptShown

# The rule LR with the prompts' defaults: the run starts.
xdotool type --delay 30 'LR'
for _ in 1 2 3 4 5 6 7; do xdotool key Return; sleep 0.2; done
waitFor "the run to start" moving

xdotool key F1
waitFor "F1 to pause the run" still
sleep 0.5
still || fail "the run went on after F1"
xdotool key Delete
waitFor "Delete to continue the run" moving

# The display goes away under the run.
kill "$xvfbPid"
wait "$xvfbPid" 2>/dev/null
xvfbPid=""
# The wait must not fail because the program ended: that is what it waits for.
endingPid=$virnPid
virnPid=""
ended() { ! kill -0 "$endingPid" 2>/dev/null; }
waitFor "the program to end" ended
wait "$endingPid"
status=$?
[ "$status" = 1 ] || fail "exit status $status, not 1"
rescue=$(ls virn-rescue-*.vrn 2>/dev/null | head -1)
[ -n "$rescue" ] || fail "no rescue file"
grep -q "saved in $rescue" "$work/virn.log" || fail "standard error does not name $rescue"
head -c 14 "$rescue" | cmp -s - <(printf 'VIRN HIST V1\r\n') || fail "$rescue is not a history file"
"$build/virn-render" "$rescue" -o "$work/rescue.png" 2>/dev/null || fail "virn-render cannot replay $rescue"
echo "window_keys: passed"
