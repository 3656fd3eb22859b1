#!/bin/bash
# Starts window_probe in a virtual X server, types characters, control,
# Alt, cursor and function keys into its window with xdotool, and checks the
# keys the probe received and the text it shows.
# Usage: window_test.sh PROBE OUTFILE
set -u
probe=$1
out=$2
rm -f "$out"

timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    probe=$1; out=$2
    "$probe" "$out" &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "QV window probe" | head -n 1)
    if [ -z "$wid" ]; then
        echo "the probe window did not appear"
        kill "$pid" 2>/dev/null
        exit 1
    fi
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.5
    xdotool type --delay 60 "Qv"
    xdotool key --delay 60 F2 ctrl+Right ctrl+a alt+x ctrl+Return BackSpace Tab Escape Home Delete Up F10 Print Return
    ( sleep 15; kill "$pid" 2>/dev/null ) >/dev/null 2>&1 &
    watchdog=$!
    wait "$pid"
    probeStatus=$?
    kill "$watchdog" 2>/dev/null
    exit "$probeStatus"
' bash "$probe" "$out"
status=$?

expected='key 81
key 118
ext 60
ext 116
key 1
ext 45
key 10
key 8
key 9
key 27
ext 71
ext 83
ext 72
ext 68
ext 114
key 13
text: Typed: Qv'
actual=$(cat "$out" 2>/dev/null)
if [ "$status" -ne 0 ] || [ "$actual" != "$expected" ]; then
    echo "window smoke test failed (status $status)"
    echo "--- expected"; echo "$expected"
    echo "--- actual"; echo "$actual"
    exit 1
fi
echo "window smoke test passed"
