#!/bin/bash
# Types odd numbers into every field of the Ground, Tradeoffs and Match
# dialogs (each match type), then optimises, undoes and quits, headless.
#
#   tests/fuzz/fuzz_dialogs.sh QV [DESIGN...]
#
# Sound endings: status 0 or 3, or 1 with the program's message and, unless
# it is "Error in Yagi file", an OUT.YAG that reads back.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz_common.sh"

QV=$(realpath "$1")
shift
DESIGNS=("$@")
[ ${#DESIGNS[@]} -eq 0 ] && DESIGNS=("$here"/../../examples/3EL20M.YAG "$here"/../../examples/DUAL20M.YAG)
FINDINGS_DIR=${FINDINGS_DIR:-/tmp/qv-fuzz-dialogs}
RUN_TIMEOUT=${RUN_TIMEOUT:-180}
mkdir -p "$FINDINGS_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

VALUES=(0 -1 -0 1e38 -1e38 99999999 -99999999 1e-38 0.0001 . - 1e 999999999999999 0.5 100 101 361 -361 37 18)
OPENERS=("g" "t" "m" "m/" "m//" "m///")
AFTER=("{Esc}{Idle 1000000}q" "{Esc}{Idle 1000000}z{Idle 1000000}q" "{Esc}{Idle 1000000}u{Idle 10}r{Idle 10}q")

total=0
for design in "${DESIGNS[@]}"; do
    for opener in "${OPENERS[@]}"; do
        for ((field = 0; field < 7; ++field)); do
            down=""
            for ((k = 0; k < field; ++k)); do down+="{Down}"; done
            for v in "${VALUES[@]}"; do
                for after in "${AFTER[@]}"; do
                    dir="$work/run"
                    rm -rf "$dir"; mkdir -p "$dir"
                    cp "$design" "$dir/IN.YAG"
                    printf '%s{Idle 100}%s%s{Enter}{Idle 100}%s' "$opener" "$down" "$v" "$after" >"$dir/keys"
                    label="$(basename "$design"): $(cat "$dir/keys")"
                    (cd "$dir" && QV_VIDEO=headless QV_KEYS=@keys timeout -k 5 "$RUN_TIMEOUT" "$QV" IN >out 2>err)
                    status=$?
                    total=$((total + 1))
                    judge $status "$dir/err" "$dir" "$label" "0 1 3" || continue
                    if [ $status -ne 3 ] && ! grep -q 'Error in Yagi file' "$dir/err"; then
                        if [ -f "$dir/OUT.YAG" ]; then
                            readable "$QV" "$dir" OUT.YAG "$label"
                        else
                            finding no-output "$dir" "$dir/err" "$label: ended without OUT.YAG"
                        fi
                    fi
                done
            done
        done
    done
done
echo "$total runs, $FINDINGS findings in $FINDINGS_DIR"
