#!/usr/bin/env bash
# The README's Slurm recipe on a real one-node Slurm: munged, slurmctld and
# slurmd started here on loopback, with a configuration, key and state of
# their own in a scratch folder; a job array counts each file of a collection
# into a CSV, and --merge of the CSVs must be byte for byte the one-machine
# run. Every daemon is stopped on the way out, whatever happened.
# Usage: slurm_test.sh PATH-TO-tallywick-count README.md make_years_export.py
set -u
counter=$(realpath -- "$1")
readme=$(realpath -- "$2")
make_years=$(realpath -- "$3")

if [[ $(id -u) != 0 ]]; then
    # slurmd starts each job as the user who submitted it, which only root can.
    echo "skipped: slurmd and munged run jobs as their users, which takes root"
    exit 77
fi

work=$(mktemp -d)
# munged wants every folder above its socket open to all.
chmod 755 "$work"
pids=()

fail() {
    echo "FAIL $*"
    for log in "$work"/*.log "$work"/parts/*.log; do
        [[ -s $log ]] && { echo "--- $log"; tail -n 20 "$log"; }
    done
    echo "0 passed, 1 failed"
    exit 1
}

# Stops the daemons this test started, by their process ids: jobs cancelled
# and Slurm told to shut down first, then whatever is left is ended.
stop_daemons() {
    if [[ -f $work/slurm.conf ]]; then
        timeout 10 scancel --user=root >/dev/null 2>&1
        timeout 10 scontrol shutdown >/dev/null 2>&1
    fi
    local pid i
    for pid in "${pids[@]}"; do
        kill -0 "$pid" 2>/dev/null && kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for ((i = 0; i < 100; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap stop_daemons EXIT
trap 'exit 1' INT TERM HUP

# until_true SECONDS COMMAND...: runs COMMAND until it succeeds, for at most SECONDS.
until_true() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

free_ports() {
    python3 -c 'import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in sockets])'
}

cd "$work" || exit 1
mungekey --create --keyfile="$work/munge.key" || fail "mungekey cannot make a key"
munged --foreground --socket="$work/munge.socket" --key-file="$work/munge.key" --pid-file="$work/munged.pid" \
    --log-file="$work/munged.log" --seed-file="$work/munged.seed" </dev/null >>"$work/munged.log" 2>&1 &
pids+=($!)
until_true 30 test -S "$work/munge.socket" || fail "munged did not start"

read -r controller_port node_port < <(free_ports)
mkdir state spool parts
cat >slurm.conf <<EOF
ClusterName=tallywick
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
AuthType=auth/munge
AuthInfo=socket=$work/munge.socket
CryptoType=crypto/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=tallywick NodeAddr=127.0.0.1 NodeHostname=$(hostname) CPUs=$(nproc) State=UNKNOWN
PartitionName=tallywick Nodes=tallywick Default=YES MaxTime=10 State=UP
EOF
# slurmd will not start without a cgroup file system on /sys/fs/cgroup,
# though this configuration confines nothing by it. Systems mount one; a
# chroot or a container may not, and there slurmd gets one of its own in a
# mount namespace of its own: the kind the kernel gives this process (v1
# hierarchies listed in /proc/self/cgroup, else v2 alone).
slurmd=(slurmd -D -N tallywick)
if ! [[ $(stat -fc %T /sys/fs/cgroup 2>/dev/null) =~ ^(tmpfs|cgroup2fs)$ ]]; then
    if grep -qv '^0::' /proc/self/cgroup; then
        echo "CgroupPlugin=cgroup/v1" >cgroup.conf
        mount_cgroup='mount -t tmpfs cgroup /sys/fs/cgroup'
    else
        printf 'CgroupPlugin=cgroup/v2\nIgnoreSystemd=yes\n' >cgroup.conf
        mount_cgroup='mount -t cgroup2 cgroup2 /sys/fs/cgroup'
    fi
    # A chroot's root cannot be made private, but the /sys mounted in it can.
    slurmd=(unshare --mount --propagation unchanged sh -c
        "mount --make-rprivate /sys && $mount_cgroup && exec \"\$0\" \"\$@\"" "${slurmd[@]}")
fi
export SLURM_CONF=$work/slurm.conf
slurmctld -D -i </dev/null >>"$work/slurmctld.log" 2>&1 &
pids+=($!)
"${slurmd[@]}" </dev/null >>"$work/slurmd.log" 2>&1 &
pids+=($!)
until_true 30 scontrol ping || fail "slurmctld did not start"

# The collection: twelve years of a list in four files, two of them compressed.
python3 "$make_years" years.txt 1999 2010 || fail "cannot make the collection"
mkdir archive
split -n l/4 -d years.txt archive/list.
gzip archive/list.01 archive/list.03
ls -d "$work"/archive/* >files.txt

# The recipe as the README gives it: the task script word for word, the
# commands that start it and merge its CSVs checked to be there too.
awk '/^```bash$/ { inside = 1; block = ""; next }
     /^```$/ && inside { if (block ~ /#SBATCH/) printf "%s", block; inside = 0; next }
     inside { block = block $0 "\n" }' "$readme" >count-part.sh
grep -q '^tallywick-count --days --by month' count-part.sh || fail "the README shows no task script"
submit='sbatch --wait --array=0-$(($(wc -l <files.txt) - 1)) count-part.sh &&'
merge='    tallywick-count --merge parts/*.csv >months.csv'
for line in "$submit" "$merge"; do
    grep -qxF -- "$line" "$readme" || fail "the README's recipe no longer has the line [$line]"
done
export PATH=$(dirname "$counter"):$PATH
# In the background, so that a signal to the test stops the daemons at once.
timeout 120 bash -c "$submit"$'\n'"$merge" </dev/null &
wait $! || fail "the recipe failed"

mapfile -t files <files.txt
one_machine=$("$counter" --days --by month "${files[@]}" 2>/dev/null | od -c)
merged=$(od -c <months.csv)
[[ $(ls parts/*.csv | wc -l) == 4 ]] || fail "not one CSV per file: $(ls parts)"
[[ $merged == "$one_machine" && -n $merged ]] || fail "the merge differs from the one-machine run: $(diff <(echo "$merged") <(echo "$one_machine") | head)"
echo "1 passed, 0 failed"
