#!/usr/bin/env bash
# Hands tallywick-count the files users hand it by mistake or by bad luck and
# checks that each gives the right count or a clear error, and never hangs.
# Usage: badinput_test.sh PATH-TO-tallywick-count PATH-TO-failing_read-MODULE
set -u
counter=$1
failing_read=$2
source "$(dirname "${BASH_SOURCE[0]}")/../lib/expect.sh"

day='Fri, 06 Apr 2001'
prev='Thu, 05 Apr 2001'
posts='Date: Fri, 06 Apr 2001 10:00:00 +0100\r\nDate: Thu, 05 Apr 2001 23:00:00 +0100\r\nDate: 06 Apr 2001 09:30:00 GMT\r\n'

# Empty and binary files.
: >"$work/empty"
printf '\0\0\377\376\nDate: Fri, 06 Apr 2001 10:00:00\r\n\377\0Date: Fri, 06 Apr 2001 11:00\n\0' >"$work/binary"
head -c 1000000 /dev/zero | tr '\0' '\377' >"$work/all-ff"
head -c 1000000 /dev/zero >"$work/all-nul"
printf 'Date: Fri, 06 Apr 2001\0 10:00\r\nDate: Fri, 06\0Apr 2001 10:00\r\n' >"$work/nul-in-date"
expect "empty file" 0 0 '' -- "$work/empty" "$day"
expect "empty file, eleven count" 0 0 '' -- "$work/empty" "$day" "$prev"
expect "NUL and 0xFF around date lines" 0 1 '' -- "$work/binary" "$day"
expect "0xFF only, no line end" 0 0 '' -- "$work/all-ff" "$day"
expect "NUL only, no line end" 0 0 '' -- "$work/all-nul" "$day"
expect "NUL inside date lines" 0 1 '' -- "$work/nul-in-date" "$day"

# Day texts with bytes above 127 name no day, and are compared byte for byte;
# only bytes 0..32 are trimmed, so a no-break space (0xA0) stays part of the
# key. The columns count bytes, so a day whose UTF-8 takes more than 16 bytes
# matches nothing.
printf 'Date: Fr\351, 06 Avr 2001 10:00:00\r\nDate: Fr\351, 05 Avr 2001 23:00:00\r\nDate: Fr\303\251, 06 Avr 2001 10:00\r\n' >"$work/high"
names_no_day() {
    printf "tallywick-count: '%s' names no day; compared as typed" "$1"
}
expect "Latin-1 day" 0 1 "$(names_no_day 'Fr\\xE9, 06 Avr 2001')" -- "$work/high" $'Fr\xe9, 06 Avr 2001'
expect "Latin-1 days, eleven count" 0 2 "$(names_no_day 'Fr\\xE9, 06 Avr 2001')"$'\n'"$(names_no_day 'Fr\\xE9, 05 Avr 2001')" \
    -- "$work/high" $'Fr\xe9, 06 Avr 2001' $'Fr\xe9, 05 Avr 2001'
expect "UTF-8 day of 17 bytes" 0 0 "$(names_no_day $'Fr\xc3\xa9, 06 Avr 2001')" -- "$work/high" $'Fr\xc3\xa9, 06 Avr 2001'
expect "no-break space is not trimmed" 0 0 "$(names_no_day '\\xA0Fr\\xE9, 06 Avr 2001')" \
    -- "$work/high" $'\xa0Fr\xe9, 06 Avr 2001'

# Paths that are awkward to pass around.
for name in $'new\nline.txt' $'caf\xe9.txt' $'\xff\xfe\x80.txt' ' leading and trailing ' 'a:b\c*?.txt' \
    $'tab\there.txt' '-dash.txt'; do
    printf "$posts" >"$work/$name"
    expect "path \"$(printf '%q' "$name")\"" 0 2 '' -- "$work/$name" "$day"
done
mkdir -p "$work/$(printf 'x%.0s' {1..200})/$(printf 'y%.0s' {1..200})"
long="$work/$(printf 'x%.0s' {1..200})/$(printf 'y%.0s' {1..200})/$(printf 'z%.0s' {1..200}).txt"
printf "$posts" >"$long"
(cd "$work" && "$counter" -- -dash.txt "$day" >"$work/out" 2>&1)
if [[ $? == 0 && $(cat "$work/out") == 2 ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL relative name starting with a dash"; fi
expect "path of 600 bytes" 0 2 '' -- "$long" "$day"
too_long="$work/$(printf 'n%.0s' {1..300})"
expect "name longer than the system allows" 1 '' "tallywick-count: $too_long: Invalid filename." -- "$too_long" "$day"

# Links, FIFOs and devices; none may block.
printf "$posts" >"$work/posts.txt"
mkdir "$work/folder"
mkfifo "$work/fifo"
ln -s posts.txt "$work/link"
ln -s folder "$work/link-to-folder"
ln -s nowhere.txt "$work/dangling"
expect "symbolic link to a file" 0 2 '' -- "$work/link" "$day"
expect "symbolic link to a folder without messages" 0 0 '' -- "$work/link-to-folder" "$day"
expect "dangling symbolic link" 1 '' "tallywick-count: $work/dangling: File not found." -- "$work/dangling" "$day"
expect "FIFO without a writer" 1 '' "tallywick-count: $work/fifo: File access denied." -- "$work/fifo" "$day"
sleep 30 >"$work/fifo" &
writer=$!
expect "FIFO with a writer" 1 '' "tallywick-count: $work/fifo: File access denied." -- "$work/fifo" "$day"
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
# A writer waiting in open() for a reader must go on waiting: the refusal
# must not open the FIFO, which would release the writer into a SIGPIPE.
mkfifo "$work/waiting"
(echo waited >"$work/waiting") &
writer=$!
for _ in {1..100}; do
    [[ $(cat /proc/$writer/wchan 2>/dev/null) == wait_for_partner ]] && break
    sleep 0.05
done
expect "FIFO with a writer waiting to open it" 1 '' "tallywick-count: $work/waiting: File access denied." -- "$work/waiting" "$day"
got=$(timeout 10 cat "$work/waiting")
if [[ $got == waited ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL the FIFO's writer was disturbed"; fi
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
expect "character device /dev/null" 1 '' 'tallywick-count: /dev/null: File access denied.' -- /dev/null "$day"
expect "endless device /dev/urandom" 1 '' 'tallywick-count: /dev/urandom: File access denied.' -- /dev/urandom "$day"
got=$(printf "$posts" | timeout 60 "$counter" - "$day" "$prev" 2>&1)
if [[ $? == 0 && $got == 3 ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL pipe on standard input: [$got]"; fi

# A regular file whose size the system gives as 0 although it has content.
TALLYWICK_PROBE=$'\nDate: Fri, 06 Apr 2001 10:00:00\n' expect "file that reports size 0" 0 1 '' -- /proc/self/environ "$day"

# A compressed file is checked to its end whatever Ctrl+Z its text holds:
# cut short after one, it is damaged. Plain text still ends at the Ctrl+Z.
for tool in gzip bzip2 xz zstd; do
    { printf "$posts"; printf '\032'; printf "$posts"; } | "$tool" -c -q | head -c -4 >"$work/ctrl-z-cut.$tool"
    expect "$tool file with a Ctrl+Z, cut short" 1 '' \
        "tallywick-count: $work/ctrl-z-cut.$tool: Compressed file is damaged." -- "$work/ctrl-z-cut.$tool" "$day"
done
{ printf "$posts"; printf '\032'; printf "$posts"; } >"$work/ctrl-z.txt"
expect "plain file with a Ctrl+Z" 0 2 '' -- "$work/ctrl-z.txt" "$day"

# Compressed files whose header asks for a window beyond 128 MiB are refused
# before the memory is taken: a zstd frame made by hand that asks for 2 GiB
# (a raw block of 33 bytes), an xz stream with a 1.5 GiB dictionary.
printf '\x28\xb5\x2f\xfd\x00\xa8\x09\x01\x00Date: Fri, 06 Apr 2001 10:00:00\r\n' >"$work/bomb.zst"
printf "$posts" | xz -c --lzma2=preset=0,dict=1536MiB >"$work/bomb.xz"
for bomb in bomb.zst bomb.xz; do
    expect "$bomb asking for too much memory" 1 '' \
        "tallywick-count: $work/$bomb: Compressed file needs more than 128 MiB of memory." -- "$work/$bomb" "$day"
done

# Read failures part way through: the error and no count.
printf "$posts" >"$work/failing.txt"
size=$(stat -c %s "$work/failing.txt")
fail_at() {
    LD_PRELOAD=$failing_read TALLYWICK_FAIL_PATH=$work/failing.txt TALLYWICK_FAIL_AFTER=$1 \
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 "${@:2}"
}
failed_read="tallywick-count: $work/failing.txt: I/O error 1117."
fail_at 50 expect "read error after a line" 1 '' "$failed_read" -- "$work/failing.txt" "$day"
fail_at 50 expect "read error, eleven count" 1 '' "$failed_read" -- "$work/failing.txt" "$day" "$prev"
fail_at 0 expect "read error at the first byte" 1 '' "$failed_read" -- "$work/failing.txt" "$day"
fail_at $((size - 1)) expect "read error at the last byte" 1 '' "$failed_read" -- "$work/failing.txt" "$day"
# The file is read to its size when opened: no read is made past it.
fail_at "$size" expect "read error past what the file held is never met" 0 2 '' -- "$work/failing.txt" "$day"
input=$work/failing.txt fail_at 50 expect "read error on standard input" 1 '' 'tallywick-count: -: I/O error 1117.' -- - "$day"
fail_at 50 expect "read error, days overview" 1 '' "$failed_read" -- --days "$work/failing.txt"
printf 'Date: Fri, 06 Apr 2001 10:00:00\r\n\032Date: Fri, 06 Apr 2001 11:00:00\r\n' >"$work/failing.txt"
fail_at 40 expect "read error after the end-of-data mark is never met" 0 1 '' -- "$work/failing.txt" "$day"

# CSVs handed to --merge by mistake: each refused at once, in a few MiB,
# naming the file, with nothing on standard output.
printf 'day,midnight_to_midnight,eleven_to_eleven\r\n"Fri, 06 Apr 2001",2,1\r\n' >"$work/days.csv"
truncate -s 1G "$work/one-line.csv"
{ printf 'day,"'; yes $'x\r' | head -c 4000000; } >"$work/open-quote.csv"
{ printf 'day'; head -c 900000 /dev/zero | tr '\0' ','; printf '\r\n'; } >"$work/commas.csv"
head -c 60 "$work/days.csv" | gzip -c | head -c -4 >"$work/cut.csv.gz"
printf 'day,midnight_to_midnight,eleven_to_eleven\r\n"Fri, 06 Apr 2001",2\0,1\r\n' >"$work/nul.csv"
while IFS='|' read -r name csv err; do
    expect "merge of $name" 1 '' "tallywick-count: $csv: $err" -- --merge "$work/days.csv" "$csv"
done <<CASES
a line of 1 GiB|$work/one-line.csv|line 1: longer than any line tallywick-count --days writes.
a quote never closed|$work/open-quote.csv|line 1: longer than any line tallywick-count --days writes.
a header of 900000 cells|$work/commas.csv|not a CSV of tallywick-count --days: its first line is no header of one.
a compressed CSV cut short|$work/cut.csv.gz|Compressed file is damaged.
a NUL in a row|$work/nul.csv|line 2: not a row as tallywick-count --days writes it.
a FIFO|$work/fifo|File access denied.
an endless device|/dev/zero|File access denied.
a folder|$work/folder|File access denied.
CASES
peak=$( { /usr/bin/time -f %M "$counter" --merge "$work/open-quote.csv" >/dev/null 2>/dev/null; } 2>&1)
if ((peak < 65536)); then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL merge of a quote never closed took $peak KiB"; fi
cp "$work/days.csv" "$work/failing.txt"
fail_at 50 expect "read error in a CSV" 1 '' "$failed_read" -- --merge "$work/failing.txt"

# Refusals that only an unprivileged user meets (CI runs as root).
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
    # A copy of the counter, since the build tree may lie where that user cannot go.
    chmod 755 "$work"
    cp "$counter" "$work/counter"
    mkdir -m 700 "$work/closed"
    printf "$posts" >"$work/closed/posts.txt"
    for path in "$work/closed/posts.txt" "$work/closed/missing.txt"; do
        expect_denied_as_nobody "$path in a folder closed to the user" "$work/counter" "$path" "$day"
    done
fi

finish
