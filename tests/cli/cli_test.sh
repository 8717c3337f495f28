#!/usr/bin/env bash
# Runs tallywick-count as a user's script would and checks what it prints and
# how it exits. Usage: cli_test.sh PATH-TO-tallywick-count VERSION
set -u
counter=$(realpath -- "$1")
version=$2
source "$(dirname "${BASH_SOURCE[0]}")/../lib/expect.sh"

day='Fri, 06 Apr 2001'
prev='Thu, 05 Apr 2001'
printf 'Date: Fri, 06 Apr 2001 10:00:00 +0100\r\nDate: Fri, 06 Apr 2001 23:59:00 +0100\r\nDate: Thu, 05 Apr 2001 23:00:00 +0100\r\nDate: 06 Apr 2001 09:30:00 GMT\r\n' >"$work/crlf.txt"
tr -d '\r' <"$work/crlf.txt" >"$work/lf.txt"
mkdir "$work/folder" "$work/with space"
cp "$work/lf.txt" "$work/with space/ex port.txt"
mkfifo "$work/fifo"

expect "midnight count, CRLF" 0 3 '' -- "$work/crlf.txt" "$day"
expect "eleven count, CRLF" 0 3 '' -- "$work/crlf.txt" "$day" "$prev"
expect "midnight count, LF" 0 3 '' -- "$work/lf.txt" "$day"
expect "day with blanks around it" 0 3 '' -- "$work/lf.txt" "  $day  "
expect "path with spaces" 0 3 '' -- "$work/with space/ex port.txt" "$day"
expect "options end at --" 0 3 '' -- -- "$work/lf.txt" "$day"
input="$work/crlf.txt" expect "standard input" 0 3 '' -- - "$day" "$prev"
expect "empty previous day" 2 '' "Please Enter previous day's date" -- "$work/lf.txt" "$day" ''
# Errors name the file as it was given, as the shell's tools do.
expect "missing file" 1 '' "tallywick-count: $work/nothing.txt: File not found." -- "$work/nothing.txt" "$day"
expect "missing folder" 1 '' "tallywick-count: $work/nowhere/x.txt: Invalid filename." -- "$work/nowhere/x.txt" "$day"
expect "empty folder: a folder of messages without any" 0 0 '' -- "$work/folder" "$day"
mkdir -p "$work/etc/ssl" "$work/Mail/inbox" "$work/Mail/lists"
cp "$work/lf.txt" "$work/etc/hosts"
cp "$work/lf.txt" "$work/Mail/inbox/1"
no_messages='The folder holds no messages; it is not a Maildir, MH or news spool folder.'
expect "folder of other files" 1 '' "tallywick-count: $work/etc: $no_messages" -- "$work/etc" "$day"
expect "parent of MH folders, every day" 1 '' "tallywick-count: $work/Mail: $no_messages" -- --days "$work/lf.txt" "$work/Mail"
mkdir -p "$work/Maildir/cur" "$work/Maildir/new" "$work/Maildir/tmp" "$work/mh"
cp "$work/crlf.txt" "$work/Maildir/cur/1000000001.M1.host:2,S"
cp "$work/lf.txt" "$work/Maildir/new/1000000002.M2.host"
cp "$work/lf.txt" "$work/Maildir/tmp/1000000003.M3.host"
cp "$work/crlf.txt" "$work/mh/1"
gzip -c "$work/lf.txt" >"$work/mh/2"
cp "$work/lf.txt" "$work/mh/.mh_sequences"
expect "Maildir" 0 6 '' -- "$work/Maildir" "$day" "$prev"
expect "MH folder, a message compressed" 0 6 '' -- "$work/mh" "$day"
expect "FIFO" 1 '' "tallywick-count: $work/fifo: File access denied." -- "$work/fifo" "$day"
expect "endless device" 1 '' 'tallywick-count: /dev/zero: File access denied.' -- /dev/zero "$day"
cd "$work" && expect "relative name, as given" 1 '' 'tallywick-count: nothing.txt: File not found.' -- nothing.txt "$day"
cd - >/dev/null
expect "empty path names no file" 1 '' 'tallywick-count: File not found.' -- '' "$day"
expect "version" 0 "tallywick-count $version" '' -- --version
expect "no arguments" 2 '' 'tallywick-count: missing FILE or DAY*' --
expect "too many arguments" 2 '' 'tallywick-count: too many arguments*' -- a b c d
expect "unknown option" 2 '' "tallywick-count: unknown option '--frobnicate'*" -- --frobnicate "$work/lf.txt" "$day"

# Every Date line counts on the day and hour it writes, in the archivers' order
# too, and a day typed any way the date reader reads is that day.
printf 'Date: Fri Apr  6 10:00:00 2001\nDate: Fri Apr  6 23:59:00 2001\nDate: Thu Apr  5 23:00:00 2001 -0800\nDate: 6 apr 01 09:30 GMT\n' >"$work/archived.txt"
expect "archivers' order, midnight count" 0 3 '' -- "$work/archived.txt" "$day"
expect "archivers' order, eleven count" 0 3 '' -- "$work/archived.txt" "$day" "$prev"
expect "day typed as 2001-04-06" 0 3 '' -- "$work/crlf.txt" 2001-04-06 2001-04-05
expect "day typed in lower case" 0 3 '' -- "$work/lf.txt" 'fri, 6 apr 2001'
# A text that names no day is compared as typed: "Sat, 06 Apr 2001" gives the
# key "06 Apr 2001" of the line without weekday.
for odd in 'Sat, 06 Apr 2001=1' '2001-4-6=0' 'Friday, 6 April 2001=0' '=0'; do
    expect "day '${odd%=*}' names no day" 0 "${odd##*=}" "tallywick-count: '${odd%=*}' names no day; compared as typed" \
        -- "$work/lf.txt" "${odd%=*}"
done
expect "previous day names no day" 0 2 "tallywick-count: 'Thu, 5 Apr' names no day; compared as typed" \
    -- "$work/lf.txt" "$day" 'Thu, 5 Apr'
expect "a day that names none is shown escaped" 0 0 $'tallywick-count: \'\\\\x1B\\[2J\' names no day; compared as typed' \
    -- "$work/lf.txt" $'\e[2J'

days_csv=$'day,midnight_to_midnight,eleven_to_eleven\r\n"Thu, 05 Apr 2001",1,0\r\n"Fri, 06 Apr 2001",3,3\r\n"Sat, 07 Apr 2001",0,1\r'
expect "days overview" 0 "$days_csv" 'unmatched date lines: 0' -- --days "$work/crlf.txt"
printf 'Date: Fri Apr  6 10:00:00 2001\nDate: \033[2J\nDate: Thu Apr  7 10:00:00 2001\nDate: soon\n' >"$work/odd.txt"
expect "days overview, unmatched lines by shape" 0 $'day,midnight_to_midnight,eleven_to_eleven\r\n"Fri, 06 Apr 2001",1,1\r' \
    $'unmatched date lines: 3\n       2  no date that can be read: Date: \\\\x1B\\[2J\n       1  a weekday that does not fit the date: Date: Thu Apr  7 10:00:00 2001' \
    -- --days "$work/odd.txt"
: >"$work/empty.txt"
expect "days overview of an empty file" 0 'day,midnight_to_midnight,eleven_to_eleven'$'\r' \
    'no date lines: no line starts with "Date:"' -- --days "$work/empty.txt"
printf 'Date: Sat, 01 Jan 0000 10:00:00 +0000\r\nDate: Fri, 31 Dec 9999 10:00:00 +0000\r\n' >"$work/far.txt"
expect "days overview of far-off dates" 0 \
    $'day,midnight_to_midnight,eleven_to_eleven\r\n"Sat, 01 Jan 0000",1,1\r\n"Fri, 31 Dec 9999",1,1\r' \
    'unmatched date lines: 0' -- --days "$work/far.txt"
printf 'Date: Sat, 7 Apr 2001 10:00:00 +0100\r\n' >"$work/saturday.txt"
expect "days overview of several files, in order" 0 \
    $'day,midnight_to_midnight,eleven_to_eleven\r\n"Thu, 05 Apr 2001",1,0\r\n"Fri, 06 Apr 2001",3,3\r\n"Sat, 07 Apr 2001",1,2\r' \
    'unmatched date lines: 0' -- --days "$work/crlf.txt" "$work/saturday.txt"
expect "days overview, one file missing" 1 '' "tallywick-count: $work/nothing.txt: File not found." -- --days "$work/crlf.txt" "$work/nothing.txt"
# Among many files, the one that fails is named.
many=()
for i in $(seq 1 300); do many+=("$work/crlf.txt"); done
expect "days overview of 301 files, one missing" 1 '' "tallywick-count: $work/b.txt: File not found." -- --days "${many[@]}" "$work/b.txt" "$work/crlf.txt"

# Counting by the clock: the post of 23:59 +0100 is on the 6th in Amsterdam and
# in +0100, and on the 6th in UTC too (22:59); 23:00 +0100 of the 5th is 22:00 UTC.
zone_csv=$'day,midnight_to_midnight_in_UTC,eleven_to_eleven_in_UTC,midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n"Thu, 05 Apr 2001",1,1,1,0\r\n"Fri, 06 Apr 2001",3,3,3,3\r\n"Sat, 07 Apr 2001",0,0,0,1\r'
expect "midnight count by a zone" 0 3 '' -- --zone Europe/Amsterdam "$work/crlf.txt" "$day"
expect "midnight count by a zone, ISO day" 0 3 '' -- --zone=+0100 "$work/crlf.txt" 2001-04-06
expect "eleven count by a zone" 0 3 '' -- --zone UTC "$work/crlf.txt" 2001-04-06 2001-04-05
expect "eleven count by a zone, one-digit days" 0 3 '' -- --zone +0100 "$work/crlf.txt" 'Fri, 6 Apr 2001' 'Thu, 5 Apr 2001'
expect "days overview by a zone" 0 "$zone_csv" $'unmatched date lines: 0\ndate lines the clock could not read: 0' \
    -- --days --zone UTC "$work/crlf.txt"
expect "unknown zone" 2 '' "tallywick-count: unknown zone 'Mars/Olympus'*" -- --zone Mars/Olympus "$work/crlf.txt" "$day"
expect "zone without a name" 2 '' 'tallywick-count: --zone needs a ZONE*' -- "$work/crlf.txt" "$day" --zone
expect "day the clock cannot read" 2 '' "tallywick-count: cannot read the day 'Friday'*" -- --zone UTC "$work/crlf.txt" Friday
expect "empty previous by a zone" 2 '' "Please Enter previous day's date" -- --zone UTC "$work/crlf.txt" "$day" ''

# --zone local keeps the clock the C library keeps by TZ, whatever form TZ
# takes, or refuses it: 20:30 UTC on the 6th is on the 7th in Tokyo.
printf 'Date: Fri, 06 Apr 2001 20:30:00 +0000\r\n' >"$work/late.txt"
for tz in Asia/Tokyo :Asia/Tokyo /usr/share/zoneinfo/Asia/Tokyo :/usr/share/zoneinfo/Asia/Tokyo Japan JST-9 \
    '<+09>-9' 'JST-9JDT,M3.2.0,M11.1.0'; do
    TZ=$tz expect "TZ=$tz" 0 1 '' -- --zone local "$work/late.txt" 2001-04-07
done
TZ=EST5EDT,M3.2.0,M11.1.0 expect "TZ with summer time rules" 0 1 '' -- --zone local "$work/late.txt" 2001-04-06
TZ=EST5EDT,M3.2.0,M11.1.0 expect "TZ's rules in the CSV header, quoted for their commas" 0 \
    $'day,"midnight_to_midnight_in_EST5EDT,M3.2.0,M11.1.0","eleven_to_eleven_in_EST5EDT,M3.2.0,M11.1.0",midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n"Fri, 06 Apr 2001",1,1,1,1\r' \
    $'unmatched date lines: 0\ndate lines the clock could not read: 0' -- --days --zone local "$work/late.txt"
for tz in Mars/Olympus JST-9JDT "$work/late.txt"; do
    TZ=$tz expect "TZ=$tz is refused" 2 '' "tallywick-count: TZ='$tz' names *" -- --zone local "$work/late.txt" 2001-04-07
done
cp /usr/share/zoneinfo/Asia/Tokyo "$work/Tokyo"
TZ=$work/Tokyo expect "TZ naming a copy of a zone file is refused" 2 '' \
    "tallywick-count: TZ='$work/Tokyo' names a zone file that is not one of /usr/share/zoneinfo*" \
    -- --zone local "$work/late.txt" 2001-04-07
# A zone's data is read before any file is opened: with one descriptor to
# spare, the zone's file and then the export each take it in turn. (A
# sanitized counter needs descriptors of its own to check memory.)
if ! grep -qa __ubsan_handle "$counter"; then
    got=$(
        for fd in /proc/$BASHPID/fd/*; do
            fd=${fd##*/}
            ((fd > 2)) && eval "exec $fd>&-" 2>/dev/null
        done
        ulimit -n 4 && "$counter" --zone Europe/Amsterdam "$work/crlf.txt" "$day" 2>&1
    )
    if [[ $? == 0 && $got == 3 ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL --zone with 4 descriptors: [$got]"
    fi
fi
# The arguments are checked in one order, all before a zone's data is read or
# a file opened: a mistake gives the same status and message whatever the
# options and whether the file can be read. NAME|STATUS|STDERR|ARGS, the
# arguments split at ';'; "missing" stands for a file that does not exist and
# "empty" for an empty argument.
while IFS='|' read -r name status err args; do
    IFS=';' read -r -a argv <<<"$args"
    for i in "${!argv[@]}"; do
        case ${argv[i]} in
        missing) argv[i]=$work/nothing.txt ;;
        empty) argv[i]='' ;;
        esac
    done
    expect "checked in order: $name" "$status" '' "$err" -- "${argv[@]}"
done <<EOF
empty previous, file missing|2|Please Enter previous day's date|missing;$day;empty
empty previous by a zone, file missing|2|Please Enter previous day's date|--zone;UTC;missing;$day;empty
day the clock cannot read, file missing|2|tallywick-count: cannot read the day 'Friday'*|--zone;UTC;missing;Friday
previous the clock cannot read, file missing|2|tallywick-count: cannot read the previous day 'Thursday'*|--zone;UTC;missing;$day;Thursday
unknown zone, file missing|2|tallywick-count: unknown zone 'Mars/Olympus'*|--zone;Mars/Olympus;missing;$day
unknown zone after the operands, file missing|2|tallywick-count: unknown zone 'Mars/Olympus'*|missing;$day;--zone=Mars/Olympus
unknown zone, days overview, file missing|2|tallywick-count: unknown zone 'Mars/Olympus'*|--days;--zone;Mars/Olympus;missing
unknown zone and a day it cannot read: the day first|2|tallywick-count: cannot read the day 'Friday'*|--zone;Mars/Olympus;missing;Friday
unknown zone and an empty previous: the previous first|2|Please Enter previous day's date|--zone;Mars/Olympus;missing;$day;empty
unknown zone and an unknown option: the option first|2|tallywick-count: unknown option '--frobnicate'*|--zone;Mars/Olympus;--frobnicate;missing;$day
unknown zone and too many operands: the operands first|2|tallywick-count: too many arguments*|--zone;Mars/Olympus;missing;a;b;c
timeout out of range, file missing|2|tallywick-count: --timeout takes a number of seconds from 1 to 86400*|--timeout;0;missing;$day
EOF
# What a person typed is shown escaped, as a line from a file is.
expect "unknown zone, escaped" 2 '' "tallywick-count: unknown zone '?x1B?31mRED'*" -- --zone $'\e[31mRED' "$work/crlf.txt" "$day"
expect "day the clock cannot read, escaped" 2 '' "tallywick-count: cannot read the day '?x1B?2J'*" -- --zone UTC "$work/crlf.txt" $'\e[2J'

# Compressed exports count as the plain one, told by their content, not their name.
for tool in gzip bzip2 xz zstd; do
    "$tool" -c -q <"$work/crlf.txt" >"$work/packed.$tool"
    expect "$tool export" 0 3 '' -- "$work/packed.$tool" "$day" "$prev"
    input="$work/packed.$tool" expect "$tool export on standard input" 0 3 '' -- - "$day"
done
cp "$work/packed.gzip" "$work/packed.txt"
expect "gzip export named .txt" 0 3 '' -- "$work/packed.txt" "$day"
expect "days overview of compressed files" 0 "$days_csv" 'unmatched date lines: 0' -- --days "$work/packed.xz"
# A file whose name says compressed but whose content is not (a damaged magic
# number) is counted as text, and said so.
{ printf '\x1e'; tail -c +2 "$work/packed.gzip"; } >"$work/damaged-magic.gz"
cp "$work/crlf.txt" "$work/plain.txt.xz"
expect "text named .gz" 0 0 "tallywick-count: $work/damaged-magic.gz: counted as plain text: the name says gzip, but the file holds no gzip, bzip2, xz or zstd stream" \
    -- "$work/damaged-magic.gz" "$day"
expect "text named .xz, days overview" 0 "$days_csv" \
    "tallywick-count: $work/plain.txt.xz: counted as plain text: the name says xz, *"$'\n''unmatched date lines: 0' \
    -- --days "$work/plain.txt.xz"
head -c 60 "$work/packed.bzip2" >"$work/cut.bz2"
expect "damaged compressed export" 1 '' "tallywick-count: $work/cut.bz2: Compressed file is damaged." -- "$work/cut.bz2" "$day"
input="$work/cut.bz2" expect "damaged compressed standard input" 1 '' 'tallywick-count: -: Compressed file is damaged.' -- - "$day"

# Output that cannot be written fails the run, however much of it there is:
# a CSV larger than the pipe's buffer and glibc's is written past its buffer.
seq 0 3999 | sed 's/.*/2001-01-01 + & days/' | date -u -f - '+Date: %a, %d %b %Y 10:00:00 +0000' >"$work/many-days.txt"
write_fails() {
    local name=$1 want_status=$2 got_status got_err
    shift 2
    got_err=$("$@" 2>&1 >/dev/null)
    got_status=$?
    if [[ $got_status == "$want_status" && $got_err == *'tallywick-count: Write error.' ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  status %s (want %s)\n  stderr [%s]\n' "$name" "$got_status" "$want_status" "$got_err"
    fi
}
write_fails "count to a full disk" 1 sh -c '"$0" "$1" "$2" >/dev/full' "$counter" "$work/lf.txt" "$day"
write_fails "days overview to a full disk" 1 sh -c '"$0" --days "$1" >/dev/full' "$counter" "$work/many-days.txt"
write_fails "small days overview to a full disk" 1 sh -c '"$0" --days "$1" >/dev/full' "$counter" "$work/crlf.txt"
write_fails "days overview to a closed output" 1 sh -c '"$0" --days "$1" >&-' "$counter" "$work/many-days.txt"
write_fails "help to a full disk" 1 sh -c '"$0" --help >/dev/full' "$counter"
# A reader that stops early ends the counter with SIGPIPE, as it ends cat and
# grep: status 141, nothing said.
got=$(bash -c 'env --default-signal=PIPE "$0" --days "$1" 2>"$2" | head -c 1 >/dev/null; echo "${PIPESTATUS[0]}"' \
    "$counter" "$work/many-days.txt" "$work/pipe-stderr")
if [[ $got == 141 && ! -s $work/pipe-stderr ]]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL days overview to a reader that quits early: status $got, [$(cat "$work/pipe-stderr")]"
fi
# A reader that stops early, with SIGPIPE ignored: the write fails with EPIPE.
got=$(bash -c 'trap "" PIPE; "$0" --days "$1" 2>"$2" | head -c 1 >/dev/null; echo "${PIPESTATUS[0]}"' \
    "$counter" "$work/many-days.txt" "$work/pipe-stderr")
if [[ $got == 1 && $(cat "$work/pipe-stderr") == *'tallywick-count: Write error.' ]]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL days overview to a reader that quits early, SIGPIPE ignored: status $got, [$(cat "$work/pipe-stderr")]"
fi
rows=$("$counter" --days "$work/many-days.txt" 2>/dev/null | wc -l)
if [[ $rows == 4001 ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL 4000 days: $rows rows"; fi

# Longer periods sum their days; a quiet week, month or year between two with
# posts is a row of 0 while the silence lasts at most 31 days: up to 4 weeks,
# one month, never a year.
printf 'Date: Fri, 05 Jan 2001 10:00:00 +0000\r\nDate: Sun, 04 Feb 2001 23:30:00 +0000\r\nDate: Mon, 16 Apr 2001 10:00:00 +0000\r\nDate: Thu, 03 Jan 2002 10:00:00 +0000\r\n' >"$work/seasons.txt"
while IFS='|' read -r by zone rows; do
    header=$by',midnight_to_midnight,eleven_to_eleven'
    [[ -n $zone ]] && header=$by",midnight_to_midnight_in_$zone,eleven_to_eleven_in_$zone,midnight_to_midnight_as_written,eleven_to_eleven_as_written"
    expect "--by $by ${zone:+--zone $zone}" 0 "$header"$'\r\n'"${rows//;/$'\r\n'}"$'\r' \
        "unmatched date lines: 0${zone:+*}" -- --days --by "$by" ${zone:+--zone "$zone"} "$work/seasons.txt"
done <<'ROWS'
week||"Mon, 01 Jan 2001",1,1;"Mon, 08 Jan 2001",0,0;"Mon, 15 Jan 2001",0,0;"Mon, 22 Jan 2001",0,0;"Mon, 29 Jan 2001",1,0;"Mon, 05 Feb 2001",0,1;"Mon, 16 Apr 2001",1,1;"Mon, 31 Dec 2001",1,1
month||Jan 2001,1,1;Feb 2001,1,1;Mar 2001,0,0;Apr 2001,1,1;Jan 2002,1,1
year||2001,3,3;2002,1,1
month|Asia/Tokyo|Jan 2001,1,1,1,1;Feb 2001,1,1,1,1;Mar 2001,0,0,0,0;Apr 2001,1,1,1,1;Jan 2002,1,1,1,1
week|Asia/Tokyo|"Mon, 01 Jan 2001",1,1,1,1;"Mon, 08 Jan 2001",0,0,0,0;"Mon, 15 Jan 2001",0,0,0,0;"Mon, 22 Jan 2001",0,0,0,0;"Mon, 29 Jan 2001",0,0,1,0;"Mon, 05 Feb 2001",1,1,0,1;"Mon, 16 Apr 2001",1,1,1,1;"Mon, 31 Dec 2001",1,1,1,1
ROWS
expect "--by=month" 0 $'month,midnight_to_midnight,eleven_to_eleven\r\nApr 2001,4,4\r' 'unmatched date lines: 0' \
    -- --days --by=month "$work/crlf.txt"
expect "--by an unknown period" 2 '' "tallywick-count: --by takes day, week, month or year, not 'quarter'*" \
    -- --days --by quarter "$work/crlf.txt"
expect "--by without a period" 2 '' 'tallywick-count: --by needs a PERIOD*' -- --days "$work/crlf.txt" --by
expect "--by without --days" 2 '' 'tallywick-count: --by goes with --days*' -- --by week "$work/crlf.txt" "$day"

# --merge gives exactly what one run over the files gives, whatever the
# order, and says nothing on standard error.
for options in "" "--by week" "--by month --zone Asia/Tokyo" "--zone UTC"; do
    "$counter" --days $options "$work/seasons.txt" >"$work/a.csv" 2>/dev/null
    "$counter" --days $options "$work/crlf.txt" "$work/saturday.txt" >"$work/b.csv" 2>/dev/null
    whole=$("$counter" --days $options "$work/seasons.txt" "$work/crlf.txt" "$work/saturday.txt" 2>/dev/null)
    expect "merge, ${options:-by day}" 0 "$whole" '' -- --merge "$work/a.csv" "$work/b.csv"
    expect "merge, the other way round, ${options:-by day}" 0 "$whole" '' -- --merge "$work/b.csv" "$work/a.csv"
    input="$work/b.csv" expect "merge from standard input, ${options:-by day}" 0 "$whole" '' -- --merge "$work/a.csv" -
done
expect "merge of one CSV" 0 "$(cat "$work/a.csv")" '' -- --merge "$work/a.csv"
gzip -c "$work/a.csv" >"$work/a.csv.gz"
expect "merge of a compressed CSV" 0 "$(cat "$work/a.csv")" '' -- --merge "$work/a.csv.gz"
# CSVs that are not whole, not ours, or not counted alike are refused: a
# message naming the file, exit 1, nothing on standard output.
"$counter" --days --by month "$work/seasons.txt" >"$work/months.csv" 2>/dev/null
"$counter" --days "$work/seasons.txt" >"$work/days.csv" 2>/dev/null
"$counter" --days --zone Europe/Amsterdam "$work/seasons.txt" >"$work/amsterdam.csv" 2>/dev/null
head -c -2 "$work/months.csv" >"$work/cut.csv"
head -c -1 "$work/months.csv" >"$work/cut-lf.csv"
sed 's/$/\r/' "$work/lf.txt" >"$work/export.csv"
tr -d '\r' <"$work/months.csv" >"$work/lf.csv"
awk 'NR == 2 { jan = $0; next } NR == 3 { print; print jan; next } 1' "$work/months.csv" >"$work/backwards.csv"
sed '/^Mar 2001/d' "$work/months.csv" >"$work/no-quiet.csv"
sed 's/^Apr 2001,1,1/Apr 2001,0,0/' "$work/months.csv" >"$work/gap.csv"
printf 'month,midnight_to_midnight,eleven_to_eleven\r\nMar 2001,0,0\r\nApr 2001,1,1\r\n' >"$work/leading-quiet.csv"
sed 's/^Jan 2001,1,1/Jan 2001,01,1/' "$work/months.csv" >"$work/padded.csv"
sed 's/^Jan 2001,1,1/"Jan 2001",1,1/' "$work/months.csv" >"$work/quoted.csv"
printf 'month,midnight_to_midnight,eleven_to_eleven\r\nJan 2001,9223372036854775807,1\r\n' >"$work/huge.csv"
printf 'month,posts_midnight_to_midnight,posts_eleven_to_eleven\r\nApr 2001,1,1\r\n' >"$work/posts.csv"
: >"$work/empty.csv"
while IFS='|' read -r name csv err; do
    expect "merge refuses $name" 1 '' "tallywick-count: $work/$csv: $err" -- --merge "$work/months.csv" "$work/$csv"
done <<CASES
a CSV by another period|days.csv|counted by day, but $work/months.csv by month: merge CSVs counted alike.
a CSV by a zone|amsterdam.csv|counted by day in Europe/Amsterdam, but $work/months.csv by month: merge CSVs counted alike.
a CSV cut short|cut.csv|cut short: its last line has no line end.
a CSV cut in its CR LF|cut-lf.csv|cut short: its last line has no line end.
an export|export.csv|not a CSV of tallywick-count --days: its first line is no header of one.
LF line ends|lf.csv|line 1: ends without CR LF.
rows out of order|backwards.csv|line 3: rows out of order.
a quiet month left out|no-quiet.csv|line 4: quiet months missing before it, which tallywick-count --days lists with 0.
a month with posts left out|gap.csv|line 4: a quiet month that tallywick-count --days does not list.
a quiet month first|leading-quiet.csv|line 2: a quiet month that tallywick-count --days does not list.
a figure written otherwise|padded.csv|line 2: not a row as tallywick-count --days writes it.
a month quoted|quoted.csv|line 2: not a row as tallywick-count --days writes it.
sums beyond 64 bits|huge.csv|line 2: figures too large to add to those before.
a count of posts|posts.csv|counted posts by month, but $work/months.csv by month: merge CSVs counted alike.
an empty file|empty.csv|empty, where a CSV of tallywick-count --days has a header.
a missing file|nothing.csv|File not found.
CASES
# By source, the CSVs' blocks follow one another as the sources did in one
# run; a name may hold commas, quotes and line ends, and a source may follow
# itself (a file named twice).
ps_header='source,month,midnight_to_midnight,eleven_to_eleven'
printf '%s\r\n"a,\r\n""b"".txt",Jan 2001,1,1\r\n"a,\r\n""b"".txt",Feb 2001,0,0\r\n"a,\r\n""b"".txt",Mar 2001,2,2\r\nc.txt,Jan 2001,3,3\r\nc.txt,Jan 2001,3,3\r\n' \
    "$ps_header" >"$work/ps1.csv"
printf '%s\r\nc.txt,Jan 2001,1,0\r\n' "$ps_header" >"$work/ps2.csv"
printf '%s\r\n' "$ps_header" >"$work/ps-none.csv"
printf '%s\r\nc.txt,Jan 2001,1,0\r\nc.txt,Apr 2001,0,0\r\n' "$ps_header" >"$work/ps-quiet.csv"
expect "merge by source" 0 "$(cat "$work/ps1.csv")"$'\nc.txt,Jan 2001,1,0\r' '' \
    -- --merge "$work/ps1.csv" "$work/ps-none.csv" "$work/ps2.csv"
expect "merge by source refuses a quiet row left in" 1 '' \
    "tallywick-count: $work/ps-quiet.csv: line 3: a quiet month that tallywick-count --days does not list." \
    -- --merge "$work/ps2.csv" "$work/ps-quiet.csv"
expect "merge by source and summed" 1 '' \
    "tallywick-count: $work/months.csv: counted by month, but $work/ps1.csv by month per source: merge CSVs counted alike." \
    -- --merge "$work/ps1.csv" "$work/months.csv"

expect "merge with other options" 2 '' 'tallywick-count: --merge takes the period, zone and columns from the CSVs, and no other option*' \
    -- --merge --by month "$work/months.csv"
expect "merge without CSVs" 2 '' 'tallywick-count: missing CSV*' -- --merge

# A group on a news server is counted by tallywick-count-news, which the
# counter runs in its place; without it the counter says what it lacks.
expect "news server, counted by the news counter" 1 '' 'tallywick-count: 127.0.0.1:1: the connection was refused.' \
    -- news://127.0.0.1:1/alt.test "$day"
mkdir "$work/alone"
cp "$counter" "$work/alone/tallywick-count"
counter=$work/alone/tallywick-count expect "news server, no news counter" 1 '' \
    "tallywick-count: cannot run $work/libexec/tallywick/tallywick-count-news, which counts groups on news servers: No such file or directory." \
    -- --days news://127.0.0.1:1/alt.test
counter=$work/alone/tallywick-count expect "a file, no news counter" 0 3 '' -- "$work/lf.txt" "$day"

# Archives: a zip's and a tar's members count as files named one after
# another; with --per-source each is a block of rows named ARCHIVE:MEMBER.
python3 - "$work" <<'PY'
import gzip, io, sys, tarfile, zipfile
work = sys.argv[1]
crlf = open(work + "/crlf.txt", "rb").read()
saturday = b"Date: Sat, 07 Apr 2001 12:00:00 +0000\n"
with zipfile.ZipFile(work + "/groups.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("comp.lang.c.mbox", crlf)
    z.writestr("empty/", b"")
    z.writestr("alt,test \"x\".mbox.gz", gzip.compress(saturday))
with tarfile.open(work + "/spool.tar.gz", "w:gz") as t:
    for name, data in (("spool/1", crlf), ("../x", saturday)):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
PY
printf 'Date: Sat, 07 Apr 2001 12:00:00 +0000\n' >"$work/saturday.txt"
both_csv=$'day,midnight_to_midnight,eleven_to_eleven\r\n"Thu, 05 Apr 2001",1,0\r\n"Fri, 06 Apr 2001",3,3\r\n"Sat, 07 Apr 2001",1,2\r'
expect "days overview of a zip" 0 "$both_csv" 'unmatched date lines: 0' -- --days "$work/groups.zip"
expect "days overview of a tar.gz" 0 "$both_csv" 'unmatched date lines: 0' -- --days "$work/spool.tar.gz"
expect "a day counted in a zip" 0 3 '' -- "$work/groups.zip" "$day" "$prev"
per_source=$'source,day,midnight_to_midnight,eleven_to_eleven\r
W/groups.zip:comp.lang.c.mbox,"Thu, 05 Apr 2001",1,0\r
W/groups.zip:comp.lang.c.mbox,"Fri, 06 Apr 2001",3,3\r
W/groups.zip:comp.lang.c.mbox,"Sat, 07 Apr 2001",0,1\r
"W/groups.zip:alt,test ""x"".mbox.gz","Sat, 07 Apr 2001",1,1\r
W/spool.tar.gz:spool/1,"Thu, 05 Apr 2001",1,0\r
W/spool.tar.gz:spool/1,"Fri, 06 Apr 2001",3,3\r
W/spool.tar.gz:spool/1,"Sat, 07 Apr 2001",0,1\r
W/spool.tar.gz:../x,"Sat, 07 Apr 2001",1,1\r
W/saturday.txt,"Sat, 07 Apr 2001",1,1\r'
expect "a block per member and file, in order, fields quoted where needed" 0 "${per_source//W/$work}" \
    'unmatched date lines: 0' -- --days --per-source "$work/groups.zip" "$work/spool.tar.gz" "$work/saturday.txt"
expect "a block per source, by a zone" 0 \
    $'source,day,midnight_to_midnight_in_UTC,eleven_to_eleven_in_UTC,midnight_to_midnight_as_written,eleven_to_eleven_as_written\r\n'"$work"$'/saturday.txt,"Sat, 07 Apr 2001",1,1,1,1\r' \
    $'unmatched date lines: 0\ndate lines the clock could not read: 0' -- --days --per-source --zone UTC "$work/saturday.txt"
expect "a block per source of a file without date lines" 0 'source,day,midnight_to_midnight,eleven_to_eleven'$'\r' \
    'no date lines: no line starts with "Date:"' -- --days --per-source "$work/empty.txt"
expect "--per-source without --days" 2 '' 'tallywick-count: --per-source goes with --days*' \
    -- --per-source "$work/lf.txt" "$day"
input="$work/spool.tar.gz" expect "a tar.gz on standard input" 0 3 '' -- - "$day"
input="$work/groups.zip" expect "a zip on standard input" 1 '' \
    'tallywick-count: -: Zip archive cannot be read from standard input.' -- - "$day"
printf 'Date: Fri, 06 Apr 2001 10:00:00 +0100\n' >"$work/mislabelled.zip"
expect "text named .zip" 0 1 \
    "tallywick-count: $work/mislabelled.zip: counted as plain text: the name says zip, but the file holds no zip archive" \
    -- "$work/mislabelled.zip" "$day"

# Counted at once on every CPU or one after another on one, the output is the
# same, and the failure reported is the first in the order given.
collection=()
for i in $(seq 1 40); do
    printf 'Date: %02d Apr 2001 10:00:00 +0000\n' $((i % 28 + 1)) | gzip >"$work/group$i.mbox.gz"
    collection+=("$work/group$i.mbox.gz")
done
collection+=("$work/groups.zip" "$work/spool.tar.gz")
if [[ $("$counter" --days --per-source "${collection[@]}" 2>&1 | md5sum) == \
      $(taskset -c 0 "$counter" --days --per-source "${collection[@]}" 2>&1 | md5sum) ]]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL a collection counted at once differs from one counted on one core"
fi
printf 'Date: Fri, 06 Apr 2001 10:00:00 +0100\n' | gzip | head -c 20 >"$work/cut.gz"
expect "a collection, the first failure in order" 1 '' "tallywick-count: $work/cut.gz: Compressed file is damaged." \
    -- --days --per-source "${collection[@]:0:30}" "$work/cut.gz" "${collection[@]:30}" "$work/nothing.txt"

# --posts: each message once, by its own header's first Date field; a Date
# line in a body, a message without a Date, and a copy of a post counted in an
# earlier file (or member) count nowhere.
cat >"$work/list.mbox" <<'MBOX'
From alice Fri Apr  6 10:00:00 2001
Date: Fri, 06 Apr 2001 10:00:00 +0100
Message-ID: <1@example.invalid>

A reply quotes an old header:
Date: Thu, 05 Apr 2001 09:00:00 +0100

From bob Fri Apr  6 23:30:00 2001
Subject: late, its Date folded
Date: Fri 06 Apr 2001 23:30:00
 +0100
Date: Sat, 07 Apr 2001 09:00:00 +0100
Message-ID: <2@example.invalid>

>From the body, not a message
From carol, not a message: no empty line before it

From dave Sat Apr  7 10:00:00 2001
Subject: no Date

From erin Sat Apr  7 10:00:00 2001
Date: Fri, 06 Apr 2001 10:00:00 +0100
Message-ID: <1@example.invalid>

Delivered twice.
MBOX
cat >"$work/export.txt" <<'EXPORT'
Path: news.example.invalid!not-for-mail
From: frank@example.invalid
Newsgroups: alt.test
Date: Sat, 07 Apr 2001 12:00:00 +0000
Message-ID: <2@example.invalid>

Also on the list.

Path: news.example.invalid!not-for-mail
Newsgroups: alt.test
Date: Sat, 07 Apr 2001 13:00:00 +0000
Message-ID: <3@example.invalid>

A forwarded mail starts no post:

From: grace@example.invalid
Date: Thu, 05 Apr 2001 08:00:00 +0000
Subject: the forwarded one
EXPORT
posts_left_out=$'posts without a Date field: 1\ncopies of posts counted before, left out: 1'
expect "posts of one day" 0 2 "$posts_left_out" -- --posts "$work/list.mbox" "$day"
expect "posts from 23:00 to 23:00" 0 1 "$posts_left_out" -- --posts "$work/list.mbox" 2001-04-07 2001-04-06
expect "posts of a day by a clock" 0 2 "$posts_left_out" -- --posts --zone UTC "$work/list.mbox" 2001-04-06
expect "date lines of the same day" 0 3 '' -- "$work/list.mbox" "$day"
posts_csv=$'day,posts_midnight_to_midnight,posts_eleven_to_eleven\r
"Fri, 06 Apr 2001",2,1\r
"Sat, 07 Apr 2001",1,2\r'
expect "posts of every day, a copy in a later file left out" 0 "$posts_csv" \
    $'posts without a Date field: 1\ncopies of posts counted before, left out: 2\nunmatched date lines: 0' \
    -- --days --posts "$work/list.mbox" "$work/export.txt"
posts_per_source=$'source,day,posts_midnight_to_midnight_in_UTC,posts_eleven_to_eleven_in_UTC,posts_midnight_to_midnight_as_written,posts_eleven_to_eleven_as_written\r
W/export.txt,"Sat, 07 Apr 2001",2,2,2,2\r
W/list.mbox,"Fri, 06 Apr 2001",1,1,1,1\r'
expect "posts per source by a zone, the first in the order given counts" 0 "${posts_per_source//W/$work}" \
    $'posts without a Date field: 1\ncopies of posts counted before, left out: 2\nunmatched date lines: 0\ndate lines the clock could not read: 0' \
    -- --days --posts --per-source --zone UTC "$work/export.txt" "$work/list.mbox"
gzip -c "$work/list.mbox" >"$work/list.mbox.gz"
python3 - "$work" <<'PY'
import sys, zipfile
work = sys.argv[1]
with zipfile.ZipFile(work + "/lists.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(work + "/export.txt", "export.txt")
    z.write(work + "/list.mbox", "list.mbox")
PY
input="$work/list.mbox.gz" expect "posts of compressed standard input" 0 2 "$posts_left_out" -- --posts - "$day"
expect "posts of a zip: copies across members" 0 $'day,posts_midnight_to_midnight,posts_eleven_to_eleven\r\n"Fri, 06 Apr 2001",1,1\r\n"Sat, 07 Apr 2001",2,2\r' \
    $'posts without a Date field: 1\ncopies of posts counted before, left out: 2\nunmatched date lines: 0' \
    -- --days --posts "$work/lists.zip"
# --merge of CSVs of posts, each with the list of its posts beside it: a post
# counted in an earlier part is taken off the rows of its own, and a CSV
# without its list, or with one not its own, is refused.
"$counter" --days --posts --ids "$work/posts1.csv.ids" "$work/list.mbox" >"$work/posts1.csv" 2>/dev/null
"$counter" --days --posts --ids "$work/posts2.csv.ids" "$work/export.txt" >"$work/posts2.csv" 2>/dev/null
expect "--merge of CSVs of posts leaves out a copy in a later part" 0 "$posts_csv" '' \
    -- --merge "$work/posts1.csv" "$work/posts2.csv"
for n in 3 4 5 6; do cp "$work/posts2.csv" "$work/posts$n.csv"; done
printf 'tallywick-count ids 1 day,midnight_to_midnight,eleven_to_eleven\nend 1\n' >"$work/posts4.csv.ids"
head -n -1 "$work/posts2.csv.ids" >"$work/posts5.csv.ids"
cp "$work/posts1.csv.ids" "$work/posts6.csv.ids"
while IFS='|' read -r name n named err; do
    expect "merge of posts refuses $name" 1 '' "tallywick-count: $work/posts$named: $err" -- --merge "$work/posts1.csv" "$work/posts$n.csv"
done <<CASES
a CSV without its list|3|3.csv|counts posts, and the list of its posts is missing: give it as $work/posts3.csv.ids, as tallywick-count --days --posts --ids $work/posts3.csv.ids writes it.
a list of date lines|4|4.csv.ids|not the list of posts of its CSV: its first line names no such list, or another CSV's columns.
a list cut short|5|5.csv.ids|cut short, or the list of another CSV: its last line is not "end 1", for the rows of its CSV.
another CSV's list|6|6.csv.ids|line 3: a row its CSV does not have.
CASES
input="$work/posts2.csv" expect "merge of posts refuses standard input" 1 '' \
    "tallywick-count: -: counts posts: give it as a file, with beside it the list of its posts (FILE.ids) that tallywick-count --days --posts --ids wrote." \
    -- --merge "$work/posts1.csv" -
expect "--ids without --posts" 2 '' 'tallywick-count: --ids goes with --days --posts*' -- --days --ids "$work/x.ids" "$work/list.mbox"
expect "--merge takes no --posts" 2 '' 'tallywick-count: --merge takes the period, zone and columns from the CSVs, and no other option*' \
    -- --merge --posts "$work/posts1.csv"

help=$("$counter" --help)
if [[ $? == 0 && $help == Usage:* ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL help"; fi

# Root reads every file, so the refusal is shown as an unprivileged user.
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
    # The build tree may lie where that user cannot go, so it runs a copy.
    chmod 755 "$work"
    cp "$counter" "$work/tallywick-count"
    cp "$work/lf.txt" "$work/secret.txt"
    chmod 000 "$work/secret.txt"
    expect_denied_as_nobody "unreadable file as an unprivileged user" "$work/tallywick-count" "$work/secret.txt" "$day"
    # A folder, a Maildir's cur/ and a message that the user may not read are
    # each named.
    cp -r "$work/mh" "$work/closed"
    chmod 700 "$work/closed"
    expect_denied_as_nobody "closed folder" "$work/tallywick-count" "$work/closed" "$day"
    cp -r "$work/Maildir" "$work/closed-cur"
    chmod 700 "$work/closed-cur/cur"
    got=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$work/tallywick-count" "$work/closed-cur" "$day" 2>&1)
    status=$?
    if [[ $status == 1 && $got == "tallywick-count: $work/closed-cur/cur: File access denied." ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL closed cur/: status $status, [$got]"
    fi
    cp -r "$work/mh" "$work/closed-message"
    chmod 000 "$work/closed-message/2"
    got=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$work/tallywick-count" "$work/closed-message" "$day" 2>&1)
    status=$?
    if [[ $status == 1 && $got == "tallywick-count: $work/closed-message/2: File access denied." ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL closed message: status $status, [$got]"
    fi
fi

finish
