#!/bin/bash
# Runs the interactive program headless with random key scripts.
#
#   tests/fuzz/fuzz_keys.sh QV [RUNS] [SEED] [DESIGN...]
#
# Each run starts QV (QV_VIDEO=headless) on one of the designs (default: the
# bundled examples) with a script of a few hundred keys: command letters,
# every named key, letters, digits and {Idle N}, on a random adapter.  Exit
# status 0 or 3 (script ended) is sound, and so is 1 with the program's own
# message; then, unless the message is "Error in Yagi file", OUT.YAG must be
# a design that --report reads.  Anything else is kept in $FINDINGS_DIR.
# BROWSER=1 starts in the file browser, beside empty, cut and garbage designs.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz_common.sh"

QV=$(realpath "$1")
RUNS=${2:-50}
SEED=${3:-1}
shift $(($# < 3 ? $# : 3))
DESIGNS=("$@")
[ ${#DESIGNS[@]} -eq 0 ] && DESIGNS=("$here"/../../examples/*.YAG)
FINDINGS_DIR=${FINDINGS_DIR:-/tmp/qv-fuzz-keys}
RUN_TIMEOUT=${RUN_TIMEOUT:-180}
LENGTH=${LENGTH:-300}
mkdir -p "$FINDINGS_DIR"
RANDOM=$SEED
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

NAMED=(Enter Esc Tab Bksp Space Up Down Left Right Home End PgUp PgDn Ins Del
    F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 ^Enter ^Left ^Right {)
COMMANDS=gtfovsebmruzphnGTFOVSEBMRUZPHN # Quit and Antenna (whose browser ends on Esc) are rare
CHARS='bcdefghijklmnoprstuvwxyzBCDEFGHIJKLMNOPRSTUVWXYZ0123456789.-+*/\:;,'"'"'"!?#$%&()[]<>=_~ '
ADAPTERS=(EGA EGA EGA HERCULES EGAMONO CGA)
LETTERS=ABCDEFGHIJKLMNOPQRSTUVWXYZ
RARE=qQaA

script() {
    local i r out=""
    for ((i = 0; i < LENGTH; ++i)); do
        r=$((RANDOM % 100))
        if ((r == 0 && RANDOM % 4 == 0)); then
            out+=${RARE:$((RANDOM % 4)):1}
        elif ((r < 22)); then
            out+=${COMMANDS:$((RANDOM % ${#COMMANDS})):1}
        elif ((r < 50)); then
            out+="{${NAMED[$((RANDOM % ${#NAMED[@]}))]}}"
        elif ((r < 58)); then
            out+="{Enter}"
        elif ((r < 63)); then
            out+="{Esc}"
        elif ((r < 66)); then
            out+="{^${LETTERS:$((RANDOM % 26)):1}}"
        elif ((r < 68)); then
            out+="{~${LETTERS:$((RANDOM % 26)):1}}"
        elif ((r < 72)); then
            out+="{Idle $((RANDOM % 3 == 0 ? 1000000 : RANDOM % 40 + 1))}"
        else
            local c=${CHARS:$((RANDOM % ${#CHARS})):1}
            [ "$c" = "{" ] && c="{{}"
            out+=$c
        fi
    done
    printf '%s' "$out"
}

total=0
for ((run = 0; run < RUNS; ++run)); do
    design=${DESIGNS[$((RANDOM % ${#DESIGNS[@]}))]}
    adapter=${ADAPTERS[$((RANDOM % ${#ADAPTERS[@]}))]}
    dir="$work/run"
    rm -rf "$dir"; mkdir -p "$dir"
    cp "$here"/../../examples/*.YAG "$dir/"
    cp "$design" "$dir/IN.YAG"
    start=(IN)
    if [ -n "${BROWSER:-}" ]; then # start in the file browser, among broken designs too
        start=()
        : >"$dir/EMPTY.YAG"
        head -c 500 /dev/urandom >"$dir/GARBAGE.YAG"
        head -n 4 "$design" >"$dir/CUT.YAG"
        mkdir -p "$dir/SUBDIR.YAG" "$dir/sub"
        cp "$design" "$dir/sub/"
    fi
    script >"$dir/keys"
    label="run $run: $(basename "$design") on $adapter"
    (cd "$dir" && QV_VIDEO=headless QV_ADAPTER=$adapter QV_KEYS=@keys timeout -k 5 "$RUN_TIMEOUT" "$QV" \
        "${start[@]}" >out 2>err)
    status=$?
    total=$((total + 1))
    [ -n "${VERBOSE:-}" ] && echo "$label: status $status $(head -c 80 "$dir/err" | tr '\n' ' ')"
    [ -n "${KEEP_KEYS:-}" ] && cp "$dir/keys" "$KEEP_KEYS.$run"
    judge $status "$dir/err" "$dir" "$label" "0 1 3" || continue
    if [ $status -eq 1 ] && ! grep -q 'Error in Yagi file' "$dir/err"; then
        if [ ! -f "$dir/OUT.YAG" ]; then
            grep -qE 'Computation error|Disk|File creation| unavailable|Too many' "$dir/err" &&
                finding no-output "$dir" "$dir/err" "$label: error without OUT.YAG"
        else
            readable "$QV" "$dir" OUT.YAG "$label"
        fi
    fi
done
echo "$total runs, $FINDINGS findings in $FINDINGS_DIR"
