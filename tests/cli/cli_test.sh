#!/usr/bin/env bash
# Runs tallywick-count as a user's script would and checks what it prints and
# how it exits. Usage: cli_test.sh PATH-TO-tallywick-count
set -u
counter=$1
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
expect "missing file" 1 '' 'tallywick-count: File not found.' -- "$work/nothing.txt" "$day"
expect "missing folder" 1 '' 'tallywick-count: Invalid filename.' -- "$work/nowhere/x.txt" "$day"
expect "directory" 1 '' 'tallywick-count: File access denied.' -- "$work/folder" "$day"
expect "FIFO" 1 '' 'tallywick-count: File access denied.' -- "$work/fifo" "$day"
expect "endless device" 1 '' 'tallywick-count: File access denied.' -- /dev/zero "$day"
expect "empty path" 1 '' 'tallywick-count: I/O error 6.' -- '' "$day"
expect "missing file before empty previous" 1 '' 'tallywick-count: File not found.' -- "$work/nothing.txt" "$day" ''
expect "version" 0 'tallywick-count 1.0.0.0' '' -- --version
expect "no arguments" 2 '' 'tallywick-count: missing FILE or DAY*' --
expect "too many arguments" 2 '' 'tallywick-count: too many arguments*' -- a b c d
expect "unknown option" 2 '' "tallywick-count: unknown option '--frobnicate'*" -- --frobnicate "$work/lf.txt" "$day"

days_csv=$'day,midnight_to_midnight,eleven_to_eleven\r\n"Thu, 05 Apr 2001",1,0\r\n"Fri, 06 Apr 2001",3,3\r\n"Sat, 07 Apr 2001",0,1\r'
expect "days overview" 0 "$days_csv" 'unmatched date lines: 0' -- --days "$work/crlf.txt"
printf 'Date: Fri, 6 Apr 2001 10:00\nDate: \033[2J\n' >"$work/odd.txt"
expect "days overview, unmatched lines" 0 'day,midnight_to_midnight,eleven_to_eleven'$'\r' \
    $'unmatched date lines: 2\nfirst unmatched: Date: Fri, 6 Apr 2001 10:' -- --days "$work/odd.txt"
expect "days overview wants FILE alone" 2 '' 'tallywick-count: --days takes FILE alone*' -- --days "$work/crlf.txt" "$day"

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
fi

finish
