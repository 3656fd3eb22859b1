# Shared helpers of the fuzz scripts: running qv under a time limit and
# judging how it ended.  Sourced, not run.

# Sanitizer reports must not hide behind the program's own exit status 1.
export ASAN_OPTIONS="${ASAN_OPTIONS:-exitcode=86:detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:exitcode=87:print_stacktrace=1}"

# The program's own messages; any other text on a failing run is a finding.
QV_MESSAGES='Error in Yagi file|Computation error|Out of memory|Disk full|Too many files|Disk error|File creation error| unavailable|Error in plot file|key script ended|usage: qv'

FINDINGS=0

# finding KIND INPUT STDERR-FILE [DETAIL]: keeps the input and the error output.
finding() {
    local kind=$1 input=$2 err=$3 detail=${4:-}
    FINDINGS=$((FINDINGS + 1))
    local keep="$FINDINGS_DIR/$(printf '%04d' "$FINDINGS")-$kind"
    mkdir -p "$keep"
    cp -r "$input" "$keep/" 2>/dev/null
    [ -f "$err" ] && cp "$err" "$keep/stderr"
    [ -n "$detail" ] && echo "$detail" >"$keep/detail"
    echo "FINDING $kind: $detail ($keep)"
}

# judge STATUS STDERR-FILE INPUT DETAIL [ALLOWED-STATUSES]: a crash, a
# sanitizer report, a hang, or a failure without the program's message.
# Returns 0 when the run ended soundly.
judge() {
    local status=$1 err=$2 input=$3 detail=$4 allowed=${5:-"0 1"}
    if grep -qE 'runtime error:|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer' "$err"; then
        finding sanitizer "$input" "$err" "$detail"
        return 1
    fi
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        finding hang "$input" "$err" "$detail"
        return 1
    fi
    if [ "$status" -gt 128 ]; then
        finding signal "$input" "$err" "$detail status $status"
        return 1
    fi
    case " $allowed " in
    *" $status "*) ;;
    *)
        finding status "$input" "$err" "$detail status $status"
        return 1
        ;;
    esac
    if grep -q 'Internal error' "$err"; then
        finding internal "$input" "$err" "$detail"
        return 1
    fi
    if [ "$status" -ne 0 ] && ! grep -qE "$QV_MESSAGES" "$err"; then
        finding message "$input" "$err" "$detail status $status"
        return 1
    fi
    return 0
}

# readable QV DIR FILE LABEL: a design QV wrote must read back; the analysis
# may still refuse it (an absurd design is a "Computation error" again).
readable() {
    local qv=$1 dir=$2 file=$3 label=$4 status
    (cd "$dir" && timeout -k 5 60 "$qv" --report "$file" >rout 2>rerr); status=$?
    judge $status "$dir/rerr" "$dir/$file" "$label" || return 1
    if [ $status -ne 0 ] && grep -q 'Error in Yagi file' "$dir/rerr"; then
        finding unreadable "$dir" "$dir/rerr" "$label: $file does not read back"
        return 1
    fi
    return 0
}
