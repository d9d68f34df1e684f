# Shared by the window tests, sourced after setting `testName` and `timeoutSeconds`: the tools
# check, a work folder cleaned up at exit, an Xvfb display, and waiting with a time limit.

xvfbPid=""
virnPid=""
work=""

# Skips the test (exit 0) when a tool is missing, except under CI (CI=true), where it fails.
requireTools() {
    local missing="" tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
    done
    [ -z "$missing" ] && return 0
    echo "$testName: not run, missing:$missing (make test-deps installs them)"
    if [ "${CI:-}" = true ]; then exit 1; fi
    exit 0
}

cleanUp() {
    [ -n "$virnPid" ] && kill "$virnPid" 2>/dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
    [ -n "$virnPid" ] && wait "$virnPid" 2>/dev/null
    [ -n "$xvfbPid" ] && wait "$xvfbPid" 2>/dev/null
    if [ "${VIRN_E2E_KEEP:-}" = 1 ]; then echo "$testName: files kept in $work"; else rm -rf "$work"; fi
}

# The work folder, removed at exit (kept with VIRN_E2E_KEEP=1).
makeWork() {
    work=$(mktemp -d "/tmp/virn-$1-XXXXXX")
    trap cleanUp EXIT
}

fail() {
    echo "$testName: FAILED: $*"
    [ -f "$work/virn.log" ] && sed 's/^/  virn: /' "$work/virn.log" | tail -20
    exit 1
}

started=$(date +%s)
# Polls `condition` (a command) every half second until it holds or the overall time is up.
waitFor() {
    local what=$1
    shift
    while ! "$@"; do
        [ $(($(date +%s) - started)) -ge "$timeoutSeconds" ] && fail "timed out waiting for $what"
        [ -n "$virnPid" ] && ! kill -0 "$virnPid" 2>/dev/null && fail "virn ended while waiting for $what"
        sleep 0.5
    done
}

displayReady() { [ -s "$work/display" ]; }
# Starts Xvfb with a screen of the given size and exports DISPLAY; Xvfb picks a free display
# itself and writes its number to the descriptor given.
startXvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfbPid=$!
    waitFor "the Xvfb display" displayReady
    export DISPLAY=":$(head -1 "$work/display")"
}

window=""
# Starts $build/virn in the work folder with the given arguments, then finds and focuses its window
# (in `window`).
startVirn() {
    cd "$work" || fail "no work folder"
    SDL_VIDEODRIVER=x11 "$build/virn" "$@" >"$work/virn.log" 2>&1 &
    virnPid=$!
    window=$(timeout "$timeoutSeconds" xdotool search --sync --name '^VIRN' 2>/dev/null | head -1)
    [ -n "$window" ] || fail "no window named VIRN"
    xdotool windowfocus --sync "$window" || fail "cannot focus the window"
}
