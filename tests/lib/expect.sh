# Shared by the command-line test scripts; sourced with $counter set to the
# tallywick-count under test. Gives them a scratch folder $work, the tallies
# $passed and $failed, and:
#   expect NAME STATUS STDOUT STDERR -- ARGS...
#       runs the counter with ARGS (stdin from $input, else /dev/null) and
#       checks its exit status, its standard output, and its standard error
#       against the pattern STDERR; a run that hangs, as on a FIFO, fails
#       after 60 s with status 124
#   expect_denied_as_nobody NAME COUNTER FILE ARGS...
#       runs COUNTER (a copy the unprivileged user can reach) with FILE ARGS as
#       user nobody, and checks that it refuses FILE with "File access denied."
#       and status 1; only root can switch users, so the caller checks for root
#   finish
#       prints "N passed, N failed" and returns whether all passed

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

expect() {
    local name=$1 status=$2 out=$3 err=$4
    shift 5
    local got_out got_err got_status
    got_out=$(timeout 60 "$counter" "$@" <"${input:-/dev/null}" 2>"$work/stderr")
    got_status=$?
    got_err=$(cat "$work/stderr")
    if [[ $got_status == "$status" && $got_out == "$out" && $got_err == $err ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  status %s (want %s)\n  stdout [%s] (want [%s])\n  stderr [%s] (want [%s])\n' \
            "$name" "$got_status" "$status" "$got_out" "$out" "$got_err" "$err"
    fi
}

expect_denied_as_nobody() {
    local name=$1 copy=$2 file=$3 got status
    shift 2
    got=$(setpriv --reuid=65534 --regid=65534 --clear-groups timeout 60 "$copy" "$@" 2>&1)
    status=$?
    if [[ $status == 1 && $got == "tallywick-count: $file: File access denied." ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name: status $status, [$got]"
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    [[ $failed == 0 ]]
}
