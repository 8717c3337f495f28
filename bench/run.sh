#!/usr/bin/env bash
# Times tallywick-count against cat, GNU grep and ripgrep on a made-up export of
# SIZE bytes (default 1G), CRLF and LF, both counts, from the page cache, and
# prints each command's median time relative to `cat FILE > /dev/null` and its
# peak memory. First it checks that all of them count the same.
# Usage: bench/run.sh [--micro] [SIZE]     (SIZE like 1G, 256M; --micro also
#        runs the Google Benchmark micro-benchmarks of the counting loop)
# TALLYWICK_BENCH_DIR says where the exports go (default $TMPDIR/tallywick-bench),
# TALLYWICK_BUILD_DIR where to build (default build-bench), BENCH_RUNS how many
# timed runs each command gets (default 10).
set -euo pipefail

micro=false
if [[ ${1:-} == --micro ]]; then
    micro=true
    shift
fi
size=${1:-1G}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export TALLYWICK_BUILD_DIR=${TALLYWICK_BUILD_DIR:-$here/../build-bench}
source "$here/../scripts/common.sh"

need_packages g++ cmake ninja-build libbenchmark-dev hyperfine ripgrep time python3
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_BUILD_DESKTOP=OFF \
    -DTALLYWICK_BUILD_TESTS=OFF -DTALLYWICK_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target tallywick-count tallywick-bench
counter=$build_dir/bin/tallywick-count

data=${TALLYWICK_BENCH_DIR:-${TMPDIR:-/tmp}/tallywick-bench}
mkdir -p "$data"
runs=${BENCH_RUNS:-10}
day='Fri, 06 Apr 2001'
previous='Thu, 05 Apr 2001'
# The same counts as regular expressions: a date line's 16 bytes from column 7
# equal the full key, or its 11 bytes from column 7 the short key; for the
# eleven count with the hour (2 bytes after one more byte) 23 on the previous
# day and anything else (or nothing) on the day. They agree with the program
# as long as no line passes two tests and no line ends in CR alone, which
# holds for these exports.
not23='(.?$|.[^2]|.2$|.2[^3])'
midnight_re="^Date:.(Fri, 06 Apr 2001|06 Apr 2001)"
eleven_re="^Date:.(Thu, 05 Apr 2001.23|05 Apr 2001.23|Fri, 06 Apr 2001$not23|06 Apr 2001$not23)"

export LC_ALL=C

echo "== Machine"
echo "nproc: $(nproc); CPU: $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
    "kernel: $(uname -r); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(hyperfine --version); ripgrep $(rg --version | head -n1 | cut -d' ' -f2);" \
    "$(grep --version | head -n1); $(cat --version | head -n1)"
if awk '{ exit !($1 > 0.5) }' /proc/loadavg; then
    echo "warning: other programs keep the cores busy; the figures will be off" >&2
fi

summary=$(mktemp)
trap 'rm -f "$summary" "$summary".*' EXIT

for variant in crlf lf; do
    file=$data/export-$size-$variant.txt
    if [[ ! -s $file || $here/make_export.py -nt $file ]]; then
        echo "== Writing $file"
        python3 "$here/make_export.py" "$size" "$variant" "$file.part"
        mv "$file.part" "$file"
    fi
    kib=$(($(stat -c %s "$file") / 1024))
    if ((kib * 2 > $(awk '/MemAvailable/ { print $2 }' /proc/meminfo))); then
        echo "warning: $file may not stay in the page cache" >&2
    fi
    cat "$file" "$file" >/dev/null

    for count in midnight eleven; do
        if [[ $count == midnight ]]; then
            args=("$day")
            re=$midnight_re
        else
            args=("$day" "$previous")
            re=$eleven_re
        fi
        ours=$("$counter" "$file" "${args[@]}")
        from_grep=$(grep -c -E "$re" "$file")
        from_rg=$(rg -c "$re" "$file")
        from_rg_no_mmap=$(rg --no-mmap -c "$re" "$file")
        echo "== $variant, $count count: tallywick-count $ours, grep $from_grep, rg $from_rg, rg --no-mmap $from_rg_no_mmap"
        if [[ $ours != "$from_grep" || $ours != "$from_rg" || $ours != "$from_rg_no_mmap" ]]; then
            echo "The counts differ." >&2
            exit 1
        fi

        quoted_args=$(printf " '%s'" "${args[@]}")
        commands=(
            "cat $file"
            "$counter $file$quoted_args"
            "rg -c '$re' $file"
            "rg --no-mmap -c '$re' $file"
            "grep -c -E '$re' $file"
        )
        names=("cat FILE > /dev/null" "tallywick-count" "rg -c (mmap)" "rg --no-mmap -c" "LC_ALL=C grep -c")
        for i in "${!commands[@]}"; do
            # Only cat writes to /dev/null: grep would stop at the first match
            # there, as it knows that nobody reads what it prints.
            output=pipe
            ((i == 0)) && output=null
            echo "-- ${names[$i]}"
            hyperfine -N --style basic --warmup 3 --runs "$runs" --output "$output" \
                --export-json "$summary.$variant-$count-$i.json" "${commands[$i]}" | grep -E '^ +(Time|Range)'
            # The command is split as hyperfine -N splits it.
            if ((i == 0)); then
                eval "/usr/bin/time -f %M -o '$summary.peak' ${commands[$i]}" >/dev/null
            else
                eval "/usr/bin/time -f %M -o '$summary.peak' ${commands[$i]}" | cat >/dev/null
            fi
            printf '%s\t%s\t%s\t%s\t%s\n' "$variant" "$count" "$i" "${names[$i]}" "$(cat "$summary.peak")" \
                >>"$summary.peaks"
        done
    done
done

echo
echo "== Median times relative to cat (page-cached, $size exports), and peak memory;" \
    "load average now $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$summary" <<'EOF'
import json, sys
prefix = sys.argv[1]
peaks = {}
for line in open(prefix + ".peaks"):
    variant, count, index, name, kib = line.rstrip("\n").split("\t")
    peaks[(variant, count, int(index))] = (name, int(kib))
print("| export | count | command | median | relative to cat | peak memory |")
print("|---|---|---|---|---|---|")
for variant in ("crlf", "lf"):
    for count in ("midnight", "eleven"):
        results = []
        i = 0
        while (variant, count, i) in peaks:
            results += json.load(open("%s.%s-%s-%d.json" % (prefix, variant, count, i)))["results"]
            i += 1
        cat = results[0]["median"]
        for i, result in enumerate(results):
            name, kib = peaks[(variant, count, i)]
            print("| %s | %s | `%s` | %.1f ms | %.2f | %.1f MiB |" % (
                variant.upper(), count, name, result["median"] * 1000, result["median"] / cat, kib / 1024))
EOF

if $micro; then
    echo
    echo "== Micro-benchmarks"
    "$build_dir/bin/tallywick-bench"
fi
