#!/bin/bash
# Mutates design files and runs the command-line tools on every mutant.
#
#   tests/fuzz/fuzz_design.sh QV [ROUNDS] [SEED] [DESIGN.YAG...]
#
# QV is the qv executable (best one built with -fsanitize=address,undefined).
# For each design (default: examples/*.YAG) every line is in turn cut off,
# removed, duplicated and made very long, and ROUNDS random mutants are made
# (byte flips, special numbers, 51 elements, 21 sections, garbage, CR-only
# line ends).  Each mutant goes through --report, --export-nec and
# --optimise under a time limit.  A crash, a sanitizer report, a hang, a
# failure without the program's own message, or an optimised design that
# --report cannot read is kept in $FINDINGS_DIR (default /tmp/qv-fuzz).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fuzz_common.sh"

QV=$(realpath "$1")
ROUNDS=${2:-30}
SEED=${3:-1}
shift $(($# < 3 ? $# : 3))
DESIGNS=("$@")
[ ${#DESIGNS[@]} -eq 0 ] && DESIGNS=("$here"/../../examples/*.YAG)
FINDINGS_DIR=${FINDINGS_DIR:-/tmp/qv-fuzz}
TOOL_TIMEOUT=${TOOL_TIMEOUT:-20}
OPT_TIMEOUT=${OPT_TIMEOUT:-120}
# A sanitized build is some ten times slower: an optimisation that outruns
# OPT_TIMEOUT is run again by QV_FAST (a Release build) before it counts as a hang.
QV_FAST=${QV_FAST:-}
mkdir -p "$FINDINGS_DIR"
RANDOM=$SEED
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

SPECIALS=(1e38 -1e38 3.4e38 3.5e38 1e39 -1e39 1e300 1e400 1e-38 1e-45 1e-300 NaN nan inf -inf
    0 -0 0.0 -1 -0.001 99999999999999999999 1d38 1e 1e+ .e5 - + . %1e30 %999 0.0000001)

lines() { awk 'END { print NR }' "$1"; }

# Special number into a random numeric token of a random line.
special_number() {
    local value=${SPECIALS[$((RANDOM % ${#SPECIALS[@]}))]}
    awk -v seed=$RANDOM -v value="$value" '
        { line[NR] = $0 }
        END {
            srand(seed)
            for (tries = 0; tries < 50; ++tries) {
                n = int(rand() * NR) + 1
                k = split(line[n], f, /[ \t,]+/)
                count = 0
                for (i = 1; i <= k; ++i) if (f[i] ~ /^[-+.0-9]/) idx[++count] = i
                if (count > 0) break
            }
            if (count > 0) {
                pick = idx[int(rand() * count) + 1]
                out = ""; i = 0
                s = line[n]
                # rebuild keeping the separators
                while (match(s, /[^ \t,]+/)) {
                    ++i
                    out = out substr(s, 1, RSTART - 1) (i == pick ? value : substr(s, RSTART, RLENGTH))
                    s = substr(s, RSTART + RLENGTH)
                }
                line[n] = out s
            }
            for (i = 1; i <= NR; ++i) printf "%s\n", line[i]
        }' "$1"
}

byte_flips() {
    cp "$1" "$2"
    local size flips i
    size=$(stat -c %s "$2")
    [ "$size" -eq 0 ] && return
    flips=$((RANDOM % 8 + 1))
    for ((i = 0; i < flips; ++i)); do
        printf "\\$(printf '%03o' $((RANDOM % 256)))" |
            dd of="$2" bs=1 seek=$((RANDOM * 32768 % size + RANDOM % size)) conv=notrunc status=none 2>/dev/null
    done
}

# The element-count line's count replaced (the third line that starts with a digit).
count_line() { awk '/elements/ && !done { sub(/^[ \t]*[0-9]+/, "'"$2"'"); done = 1 } { print }' "$1"; }

fifty_one() {
    printf 'Fifty-one\r\n14.1 MHz\r\n51 elements, inches\r\n 0.5\r\n'
    for ((i = 0; i < 51; ++i)); do printf '%d 200\r\n' $((i * 40)); done
}

fifty() {
    printf 'Fifty\r\n144 145 146 MHz\r\n50 elements, mm\r\n 6\r\n'
    for ((i = 0; i < 50; ++i)); do printf '%d %d\r\n' $((i * 300)) $((1000 - i * 5)); done
}

twenty_one_sections() {
    printf 'Sections\r\n14.1\r\n2 elements, inches\r\n'
    printf ' %s' $(seq 21 -1 1 | sed 's/$/.0/'); printf '\r\n'
    printf '0'; printf ' 10' $(seq 21); printf '\r\n'
    printf '80'; printf ' 9.5' $(seq 21); printf '\r\n'
}

twenty_sections() {
    printf 'Sections\r\n14.1\r\n2 elements, inches\r\n'
    printf ' %s' $(seq 20 -1 1 | sed 's/$/.0/'); printf '\r\n'
    printf '0'; printf ' 10' $(seq 20); printf '\r\n'
    printf '80'; printf ' 9.5' $(seq 20); printf '\r\n'
}

long_line() {
    head -n "$2" "$1"
    head -c 200000 /dev/zero | tr '\0' '9'; printf '\r\n'
    tail -n +$(($2 + 1)) "$1"
}

random_mutant() {
    local src=$1 out=$2
    case $((RANDOM % 14)) in
    0 | 1 | 2) byte_flips "$src" "$out" ;;
    3 | 4 | 5 | 6) special_number "$src" >"$out" ;;
    7) special_number "$src" >"$out.1"; special_number "$out.1" >"$out"; rm -f "$out.1" ;;
    8) head -c $((RANDOM % ($(stat -c %s "$src") + 1))) "$src" >"$out" ;;
    9) head -c $((RANDOM % 4096)) /dev/urandom >"$out" ;;
    10) tr -d '\n' <"$src" >"$out" ;;                       # CR-only line ends
    11) tr -d '\r' <"$src" >"$out" ;;                       # LF-only
    12) count_line "$src" "$((RANDOM % 60))" >"$out" ;;
    13) sed "s/[0-9][0-9.]*/-&/$((RANDOM % 3 + 1))" "$src" >"$out" ;;
    esac
}

# run_tools MUTANT LABEL
run_tools() {
    local input=$1 label=$2 status
    local dir="$work/run"
    rm -rf "$dir"; mkdir -p "$dir"
    cp "$input" "$dir/IN.YAG"
    (cd "$dir" && timeout -k 5 "$TOOL_TIMEOUT" "$QV" --report IN.YAG >out 2>err); status=$?
    judge $status "$dir/err" "$input" "$label --report" || return
    [ $status -ne 0 ] && return   # a design the report refuses is refused by all
    (cd "$dir" && timeout -k 5 "$TOOL_TIMEOUT" "$QV" --report IN.YAG --json >out 2>err); status=$?
    judge $status "$dir/err" "$input" "$label --report --json"
    (cd "$dir" && timeout -k 5 "$TOOL_TIMEOUT" "$QV" --export-nec IN.YAG -o IN.NEC >out 2>err); status=$?
    judge $status "$dir/err" "$input" "$label --export-nec"
    (cd "$dir" && timeout -k 5 "$OPT_TIMEOUT" "$QV" --optimise IN.YAG -o OPT.YAG >out 2>err); status=$?
    if [ $status -eq 124 ] && [ -n "$QV_FAST" ]; then
        echo "slow: $label --optimise, again with $QV_FAST"
        (cd "$dir" && timeout -k 5 "$OPT_TIMEOUT" "$QV_FAST" --optimise IN.YAG -o OPT.YAG >out 2>err); status=$?
    fi
    judge $status "$dir/err" "$input" "$label --optimise" || return
    if [ $status -eq 0 ]; then
        readable "$QV" "$dir" OPT.YAG "$label report of the optimised design"
    fi
}

total=0
one() { total=$((total + 1)); run_tools "$1" "$2"; }

m="$work/M.YAG"
if [ "${FIXED:-1}" = 1 ]; then # FIXED=0 skips the hand-made designs (for parallel runs)
    : >"$m"; one "$m" "empty file"
    fifty_one >"$m"; one "$m" "51 elements"
    fifty >"$m"; one "$m" "50 elements"
    twenty_one_sections >"$m"; one "$m" "21 sections"
    twenty_sections >"$m"; one "$m" "20 sections"
    printf '\0\0\0\r\n' >"$m"; one "$m" "NUL bytes"
fi

for design in "${DESIGNS[@]}"; do
    name=$(basename "$design")
    n=$(lines "$design")
    for ((k = 1; k <= n; ++k)); do
        head -n "$k" "$design" >"$m"; one "$m" "$name cut after line $k"
        sed "${k}d" "$design" >"$m"; one "$m" "$name without line $k"
        sed "${k}p" "$design" >"$m"; one "$m" "$name line $k twice"
    done
    long_line "$design" $((RANDOM % n + 1)) >"$m"; one "$m" "$name long line"
    for ((r = 0; r < ROUNDS; ++r)); do
        random_mutant "$design" "$m"
        one "$m" "$name mutant $r"
    done
done
echo "$total inputs, $FINDINGS findings in $FINDINGS_DIR"
