#!/bin/bash
# Runs the tools with broken settings: "qv.ini" (cut short, garbage, each of
# its 84 numbers replaced by an odd value) and odd environment settings.
#
#   tests/fuzz/fuzz_settings.sh QV [ROUNDS] [SEED]
#
# Each case runs --report (and --optimise on a small design) under a time
# limit in a directory holding the qv.ini; findings as fuzz_design.sh.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz_common.sh"

QV=$(realpath "$1")
ROUNDS=${2:-100}
SEED=${3:-1}
FINDINGS_DIR=${FINDINGS_DIR:-/tmp/qv-fuzz-settings}
TOOL_TIMEOUT=${TOOL_TIMEOUT:-60}
mkdir -p "$FINDINGS_DIR"
RANDOM=$SEED
examples=$(cd "$here/../../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ODD=(1e38 -1e38 3.4e38 1e39 -1e39 1e300 NaN inf -inf 0 -0 -1 -2 2 3 5 6 7 36 37 63 64 100 -100 32767 32768 65536
    -32769 2147483648 0.5 -0.5 1.5 1e-38 1e-45 x "" , 1e 0x10)

# The written form of the built-in settings.
defaults() {
    printf ' 1  2  1  1  1  1  1  1  1  1  0  0  .3333333  .3333333  .3333333  10  18  0  4  1 \r\n'
    for v in 8 36 27 63 63 62 7 55 -1 -1 -1 -1 -1 -1 -1 -1 \
        8 63 54 44 18 7 39 31 11 46 52 28 38 36 55 25 \
        0 11 54 36 7 63 27 55 -1 -1 -1 -1 -1 -1 -1 -1 \
        0 54 58 37 25 36 7 63 63 -1 -1 -1 -1 -1 -1 63; do
        printf ' %s \r\n' "$v" | sed 's/ -/-/'
    done
}

# Number INDEX (1-based) of the settings replaced by VALUE.
with_value() {
    defaults | tr '\r\n' '  ' | awk -v n="$1" -v value="$2" '{ $n = value; print }'
}

# run_case LABEL [NAME=VALUE...]: qv.ini is already in $work/run.
run_case() {
    local label=$1 status
    shift
    local dir="$work/run"
    for design in 3EL20M.YAG DUAL20M.YAG 12EL70CM.YAG; do
        (cd "$dir" && env "$@" timeout -k 5 "$TOOL_TIMEOUT" "$QV" --report "$examples/$design" >out 2>err); status=$?
        judge $status "$dir/err" "$dir/qv.ini" "$label $* --report $design"
    done
    (cd "$dir" && env "$@" timeout -k 5 "$TOOL_TIMEOUT" "$QV" --optimise "$examples/4EL15M.YAG" -o OPT.YAG >out 2>err)
    status=$?
    judge $status "$dir/err" "$dir/qv.ini" "$label $* --optimise" || return
    if [ $status -eq 0 ]; then
        readable "$QV" "$dir" OPT.YAG "$label $* report of the optimised design"
    fi
    (cd "$dir" && env "$@" timeout -k 5 "$TOOL_TIMEOUT" "$QV" --export-nec "$examples/DUAL20M.YAG" -o D.NEC >out 2>err)
    judge $? "$dir/err" "$dir/qv.ini" "$label $* --export-nec"
}

mkdir -p "$work/run"
total=0
ini() { cat >"$work/run/qv.ini"; }

: | ini; run_case "empty qv.ini"; total=$((total + 1))
head -c 3000 /dev/urandom | ini; run_case "garbage qv.ini"; total=$((total + 1))
mkdir -p "$work/run/qv.ini.d"; rm -f "$work/run/qv.ini"; mkdir "$work/run/qv.ini"
run_case "qv.ini a directory"; rmdir "$work/run/qv.ini"; total=$((total + 1))

# Cut after every number.
for ((k = 0; k <= 84; ++k)); do
    defaults | tr '\r\n' '  ' | awk -v n=$k '{ NF = n; print }' | ini
    run_case "qv.ini of $k numbers"; total=$((total + 1))
done

# Every number of the first line with every odd value; palette entries at random.
for ((n = 1; n <= 20; ++n)); do
    for v in "${ODD[@]}"; do
        with_value $n "$v" | ini; run_case "qv.ini number $n = '$v'"; total=$((total + 1))
    done
done
for ((r = 0; r < ROUNDS; ++r)); do
    n=$((RANDOM % 84 + 1)); v=${ODD[$((RANDOM % ${#ODD[@]}))]}
    m=$((RANDOM % 20 + 1)); w=${ODD[$((RANDOM % ${#ODD[@]}))]}
    with_value $n "$v" | awk -v n=$m -v value="$w" '{ $n = value; print }' | ini
    run_case "qv.ini number $n = '$v', $m = '$w'"; total=$((total + 1))
done

# Environment settings, with the built-in qv.ini.
defaults | ini
VALUES=("" 0 -1 1e38 -1e38 1e39 1e300 NaN inf -inf x 0.0000001 2147483648 -2147483649 100000000 "1 2 3" ";" "%" "$(head -c 300 /dev/zero | tr '\0' 9)")
for name in BOUNCE NFREQ MAXPULSES MINSP UPDATE LDEL WDEL RES DB NORM POLAR TRACE PINS FCHECK BEEP; do
    for v in "${VALUES[@]}"; do
        run_case "env" "$name=$v"; total=$((total + 1))
    done
done
for v in "${VALUES[@]}"; do
    for curve in K1GQ DL6WU WA2PHW OTHER; do
        run_case "env" "FOM=$curve $v $v"; total=$((total + 1))
        run_case "env" "FOM=$curve 1 $v"; total=$((total + 1))
    done
done
for v in "${VALUES[@]}" LPT2 LPT3 PRN; do
    run_case "env" "LPT=$v" "QV_LPT1=$work" "QV_LPT2=/dev/full"; total=$((total + 1))
done
echo "$total cases, $FINDINGS findings in $FINDINGS_DIR"
