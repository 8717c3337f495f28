#!/usr/bin/env bash
# Files larger than 32-bit offsets reach, and a line larger than any buffer,
# made sparse so that they cost no disk space: the counts must be right and
# memory must stay bounded. Each run's peak memory is printed, and checked
# against MAX-PEAK-KIB when that is given.
# Usage: largefile_test.sh PATH-TO-tallywick-count [MAX-PEAK-KIB]
set -u
counter=$1
max_peak_kib=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# put FILE OFFSET TEXT: writes TEXT (printf escapes) at byte OFFSET of FILE.
put() {
    printf "$3" | dd of="$1" bs=64K seek="$2" oflag=seek_bytes conv=notrunc status=none
}

# count NAME WANT ARGS...: runs the counter on ARGS and wants WANT on standard
# output with status 0; standard input is $input when set.
count() {
    local name=$1 want=$2
    shift 2
    local got status peak seconds
    got=$(/usr/bin/time -f '%M %e' -o "$work/time" timeout 600 "$counter" "$@" <"${input:-/dev/null}" 2>"$work/stderr")
    status=$?
    read -r peak seconds < <(tail -n 1 "$work/time")
    printf '%-58s count %s, peak memory %6s KiB, %5s s\n' "$name:" "$got" "$peak" "$seconds"
    if [[ $status != 0 || $got != "$want" ]]; then
        failed=$((failed + 1))
        printf 'FAIL %s: status %s, count [%s] (want [%s]), stderr [%s]\n' "$name" "$status" "$got" "$want" \
            "$(cat "$work/stderr")"
    elif [[ -n $max_peak_kib && $peak -ge $max_peak_kib ]]; then
        failed=$((failed + 1))
        echo "FAIL $name: peak memory $peak KiB, not under $max_peak_kib KiB"
    else
        passed=$((passed + 1))
    fi
}

day='Fri, 06 Apr 2001'
prev='Thu, 05 Apr 2001'
gib=$((1 << 30))

# 5 GiB of NUL bytes (holes) with date lines at the start, across the 4 GiB
# mark, past it, and as the last line, without a line end.
big=$work/five-gib.txt
truncate -s $((5 * gib)) "$big"
put "$big" 0 'Date: Fri, 06 Apr 2001 10:00:00 +0100\r\n'
put "$big" $((4 * gib - 18)) '\r\nDate: Fri, 06 Apr 2001 11:00:00\r\n'
put "$big" $((4 * gib + 1000)) '\nDate: Thu, 05 Apr 2001 23:30:00 GMT\n'
printf '\rDate: 06 Apr 2001 09:30:00 GMT' >>"$big"
count "5 GiB, date lines across and past 4 GiB" 3 "$big" "$day"
count "5 GiB, date lines across and past 4 GiB, eleven count" 4 "$big" "$day" "$prev"
put "$big" $((4 * gib + 500)) '\032'
count "5 GiB, Ctrl+Z past 4 GiB ends the data" 2 "$big" "$day"
count "5 GiB, Ctrl+Z past 4 GiB ends the data, eleven count" 2 "$big" "$day" "$prev"

# 1 GiB that is one single line.
line=$work/one-line.txt
truncate -s "$gib" "$line"
put "$line" 0 'Date: Fri, 06 Apr 2001 10:00:00'
count "1 GiB without a line end" 1 "$line" "$day"
count "1 GiB without a line end, eleven count" 1 "$line" "$day" "$prev"
input=$line count "1 GiB without a line end, on standard input" 1 - "$day"

echo "$passed passed, $failed failed"
[[ $failed == 0 ]]
