#!/bin/bash
# A small arena as a job array on a real one-node Slurm cluster, set up in a
# temporary directory: munged, slurmctld and slurmd run in the foreground of
# background jobs of this script and are stopped when it ends, whatever the
# outcome. The merged report of the shards must equal the report of the same
# arena run in one process (the longest run times aside).
#
#   run_slurm_test.sh SOURCE_DIR GLIMMO GLIMMO_JUDGE GREEDY_PLAYER
#
# Exits 77 (skipped) where Slurm and munge are not installed or the script
# does not run as root (the daemons then cannot start the jobs' processes).
set -euo pipefail

source_dir=$(realpath "$1")
glimmo=$(realpath "$2")
judge=$(realpath "$3")
greedy=$(realpath "$4")

for program in munged mungekey slurmctld slurmd sbatch sinfo; do
    if ! command -v "$program" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$program" ]; then
        echo "SKIP: $program is not installed (bash scripts/install-deps.sh)"
        exit 77
    fi
done
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: a Slurm cluster of one node needs root"
    exit 77
fi
export PATH=/usr/sbin:$PATH

work=$(mktemp -d /tmp/glimmo_slurm_XXXXXX)
chmod 755 "$work"
pids=()
stop_everything() {
    local status=$?
    # The jobs first, while the controller still runs, then the daemons.
    if [ -f "$work/slurm.conf" ]; then
        SLURM_CONF=$work/slurm.conf scancel --quiet --user=root 2>/dev/null || true
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ]; then
        for log in "$work"/*.log "$work"/arena-*.out; do
            [ -f "$log" ] && { echo "--- $log"; tail -n 30 "$log"; }
        done
    fi
    rm -rf "$work"
    exit "$status"
}
trap stop_everything EXIT
trap 'exit 143' TERM INT

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# ---- munge, with its key, socket and files in the temporary directory
mkdir -m 700 "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key" >/dev/null 2>&1 ||
    dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 600 "$work/munge/munge.key"
munged --foreground --force --socket="$work/munge/munge.socket" \
    --key-file="$work/munge/munge.key" --pid-file="$work/munge/munged.pid" \
    --seed-file="$work/munge/munge.seed" --log-file="$work/munged.log" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/munge/munge.socket" ] && break; sleep 0.1; done

# ---- Slurm: the controller and the one node
host=$(hostname -s)
node=$(slurmd -C | head -n 1 | sed -E 's/^NodeName=[^ ]+ //; s/ ?RealMemory=[0-9]+//')
mkdir -p "$work/state" "$work/spool"
: > "$work/plugstack.conf"
cat > "$work/slurm.conf" <<CONF
ClusterName=glimmotest
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
PlugStackConfig=$work/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
MpiDefault=none
ReturnToService=2
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MailProg=/bin/true
NodeName=$host $node State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -i -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
state=""
for _ in $(seq 150); do
    state=$(sinfo -h -o %t 2>/dev/null || true)
    [ "$state" = "idle" ] && break
    sleep 0.2
done
if [ "$state" != "idle" ]; then
    echo "FAIL: the node did not become idle (state: '$state')"
    exit 1
fi

# ---- the arena: as a job array of 3 shards, and in one process
mkdir -p "$work/bin" "$work/games"
ln -s "$glimmo" "$work/bin/glimmo"
ln -s "$judge" "$work/bin/glimmo_judge"
export PATH=$work/bin:$PATH
cp "$source_dir"/examples/games/*.txt "$work/games/"
arena=(--games "$work/games" --moves 20 --quiet
    --player "greedy=$greedy"
    --player "first=sh $source_dir/examples/players/first_scoring.sh")

cd "$work"
sbatch --wait --array=0-2 --cpus-per-task=1 --output="$work/arena-%A_%a.out" \
    "$source_dir/examples/slurm/arena.sbatch" "$work/cluster" "${arena[@]}" >/dev/null
glimmo arena "${arena[@]}" --out "$work/single" >/dev/null

# The report without its column of longest run times.
report() {
    glimmo arena report "$@" --format csv |
        awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "max_run_ms") skip = i }
                 { line = ""; for (i = 1; i <= NF; i++) if (i != skip) line = line (line == "" ? "" : ",") $i; print line }'
}
merged=$(report "$work"/cluster/shard-*)
single=$(report "$work/single")
for k in 0 1 2; do
    lines=$(($(wc -l < "$work/cluster/shard-$k/results.csv") - 1))
    if [ "$lines" -lt 1 ]; then
        echo "FAIL: shard $k played no game"
        exit 1
    fi
done
if [ "$merged" != "$single" ]; then
    echo "FAIL: the merged report of the shards differs from the one-process run"
    diff <(echo "$single") <(echo "$merged") || true
    exit 1
fi
echo "$merged"
echo "PASS: 3 shards on Slurm equal one process"

# ---- until settled: the shards read each other's results and stop when the
# merged test is settled; it settles as one process does, at the same pair.
glimmo gen --seed 2 --count 120 --out "$work/settled-games" >/dev/null
settled=(--games "$work/settled-games" --moves 2 --quiet --until-settled 0,3
    --player "first=sh $source_dir/examples/players/first_scoring.sh"
    --player "greedy=$greedy")
# Two shards, so that both run at once on the node's two CPUs: a shard that
# waited for a CPU would let the other play all its games first.
sbatch --wait --array=0-1 --cpus-per-task=1 --output="$work/settled-%A_%a.out" \
    "$source_dir/examples/slurm/arena.sbatch" "$work/settled" "${settled[@]}" >/dev/null
glimmo arena "${settled[@]}" --no-html --out "$work/settled-single" >/dev/null
sequential_test() {
    glimmo arena report "$@" --format json | python3 -c \
        'import json, sys; print(json.dumps(json.load(sys.stdin)["sequential_test"], sort_keys=True))'
}
merged_test=$(sequential_test "$work"/settled/shard-*)
single_test=$(sequential_test "$work/settled-single")
if [ "$merged_test" != "$single_test" ] || [[ "$single_test" != *'"verdict": "better"'* ]]; then
    echo "FAIL: the shards' merged test differs from the one-process run's (or is not \"better\")"
    echo "single: $single_test"
    echo "merged: $merged_test"
    exit 1
fi
played=$(cat "$work"/settled/shard-*/results.csv | grep -vc '^player,')
if [ "$played" -ge 240 ]; then
    echo "FAIL: the shards played all $played games"
    exit 1
fi
echo "$merged_test"
echo "PASS: 2 shards on Slurm settle as one process, in $played of 240 games"
