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

# Archives that lie or are cut short give no count, an error naming the
# archive (or the member at fault) and exit 1; a member's name is only a name.
python3 - "$work" <<'PY'
import io, struct, sys, tarfile, zipfile
work = sys.argv[1]
posts = b"Date: Fri, 06 Apr 2001 10:00:00 +0100\r\n" * 50

def write(name, data):
    open(work + "/" + name, "wb").write(bytes(data))

buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("m.mbox", posts)
good = buf.getvalue()
central = good.find(b"PK\x01\x02")
end = good.rfind(b"PK\x05\x06")

def flipped(*offsets):
    data = bytearray(good)
    for at in offsets:
        data[at] ^= 1
    return data

write("crc.zip", flipped(14, central + 16))            # CRC-32, local and central
write("size.zip", flipped(22, central + 24))           # size, local and central
write("packed-size.zip", flipped(central + 20))        # compressed size, central only
write("data.zip", flipped(40))                         # the deflated bytes
write("cut.zip", good[:-10])
write("count.zip", good[:end + 8] + b"\xff\xff\xff\xff" + good[end + 12:])  # 65535 members said
# A zip bomb's trick: many entries that share one member's bytes.
size, offset = struct.unpack("<II", good[end + 12:end + 20])
entry = good[offset:offset + size]
write("overlap.zip", good[:offset] + entry * 100 +
      struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, 100, 100, size * 100, offset, 0))
data = bytearray(good)
data[8] = 9                                            # Deflate64, in both headers
data[central + 10] = 9
write("deflate64.zip", data)

buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode="w", format=tarfile.USTAR_FORMAT) as t:
    for name, content in (("../x", posts), ("/etc/y", posts[:40])):
        info = tarfile.TarInfo(name)
        info.size = len(content)
        t.addfile(info, io.BytesIO(content))
tar = bytearray(buf.getvalue())
write("names.tar", tar)
write("cut.tar", tar[:1500])
write("no-end.tar", tar[:512 * 7])                     # both members, no end-of-archive block
short = bytearray(tar)
short[124:136] = b"%011o\0" % 100                      # the first member says 100 bytes
short[148:156] = b" " * 8
short[148:156] = b"%06o\0 " % sum(short[:512])
write("short.tar", short)
long = bytearray(short)
long[124:136] = b"%011o\0" % (1 << 33)                 # and 8 GiB
long[148:156] = b" " * 8
long[148:156] = b"%06o\0 " % sum(long[:512])
write("long.tar", long)
bad = bytearray(tar)
bad[20] ^= 1                                           # the first header's checksum no longer fits
write("checksum.tar", bad)
PY
for case in crc size data; do
    expect "zip whose $case lies" 1 '' "tallywick-count: $work/$case.zip:m.mbox: Archive is damaged." -- "$work/$case.zip" "$day"
done
for case in packed-size cut count overlap; do
    expect "zip: $case" 1 '' "tallywick-count: $work/$case.zip: Archive is damaged." -- --days "$work/$case.zip"
done
expect "zip member compressed by Deflate64" 1 '' \
    "tallywick-count: $work/deflate64.zip:m.mbox: Archive member is encrypted or compressed by a method not read." \
    -- "$work/deflate64.zip" "$day"
expect "tar members named ../x and /etc/y, only names" 0 \
    $'source,day,midnight_to_midnight,eleven_to_eleven\r\n'"$work"$'/names.tar:../x,"Fri, 06 Apr 2001",50,50\r\n'"$work"$'/names.tar:/etc/y,"Fri, 06 Apr 2001",1,1\r' \
    'unmatched date lines: 0' -- --days --per-source "$work/names.tar"
expect "tar cut short in a member" 1 '' "tallywick-count: $work/cut.tar:../x: Archive is damaged." -- "$work/cut.tar" "$day"
for case in no-end short long checksum; do
    expect "tar: $case" 1 '' "tallywick-count: $work/$case.tar: Archive is damaged." -- --days "$work/$case.tar"
done

# A header that asks for an absurd name (GNU's long name of 64 MiB) is
# refused before that memory is taken.
python3 -c '
import sys
size = 64 << 20
h = bytearray(512)
h[0:13] = b"././@LongLink"
for at, field in ((100, b"0000644\0"), (124, b"%011o\0" % size), (257, b"ustar  \0")):
    h[at:at + len(field)] = field
h[156] = ord("L")
h[148:156] = b" " * 8
h[148:156] = b"%06o\0 " % sum(h)
sys.stdout.buffer.write(h)
block = b"n" * (1 << 20)
for _ in range(size >> 20):
    sys.stdout.buffer.write(block)' 2>/dev/null >"$work/long-name.tar"
expect "tar: a name of 64 MiB" 1 '' "tallywick-count: $work/long-name.tar: Archive is damaged." -- --days "$work/long-name.tar"
rm -f "$work/long-name.tar"

# A tar of a billion empty members streams in: this one has 200,000, read from
# a pipe in the same memory as an empty file, nothing kept per member.
many_members() {
    python3 -c '
import sys
def header(name):
    h = bytearray(512)
    h[0:len(name)] = name
    for at, field in ((100, b"0000644\0"), (108, b"0000000\0"), (116, b"0000000\0"),
                      (124, b"00000000000\0"), (136, b"00000000000\0"), (257, b"ustar\x0000")):
        h[at:at + len(field)] = field
    h[156] = ord("0")
    h[148:156] = b" " * 8
    h[148:156] = b"%06o\0 " % sum(h)
    return bytes(h)
block = b"".join(header(b"m%07d" % i) for i in range(1000))
for _ in range(int(sys.argv[1]) // 1000):
    sys.stdout.buffer.write(block)
sys.stdout.buffer.write(bytes(1024))' "$1"
}
# AddressSanitizer keeps freed memory aside for a while; here it would look
# like memory kept per member.
peak_kib() {
    many_members "$1" | ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 \
        /usr/bin/time -f %M "$counter" --days --per-source - 2>&1 >/dev/null | tail -1
}
small=$(peak_kib 2000)
large=$(peak_kib 200000)
if [[ $small =~ ^[0-9]+$ && $large =~ ^[0-9]+$ ]] && ((large < small + 2048)); then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL a tar of many empty members takes memory per member: $small KiB for 2,000, $large KiB for 200,000"
fi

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
