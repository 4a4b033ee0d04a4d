#!/usr/bin/env bash
# Renders the demo shot on a real one-node Slurm cluster started here, through `drapeon farm slurm
# --submit`, and checks every frame against a local render; then cancels one array task mid-run,
# submits that task again and checks the shot completes with the same bytes. Last, the demo's
# composition shot (--comp, its files named relative to where the farm command runs) renders on the
# cluster to the same bytes as the demo's own unwrap.
#
# Usage: tests/farm/slurm_cluster_test.sh [path/to/drapeon]
#
# The cluster (munged, slurmctld, slurmd on loopback) lives in a temporary folder with its own
# configuration, ports and key; nothing outside that folder is touched. Every daemon started here is
# stopped by its process id and the folder removed on the way out, whatever happens. Where Slurm
# cannot run, the test says why in one line and is skipped (exit 0). Every wait is bounded.
set -euo pipefail

DRAPEON=$(realpath "${1:-build/tools/drapeon/drapeon}")
FRAMES=16
TASKS=4
SHOT_TIMEOUT=240  # seconds for one whole array to finish

say() { echo "slurm cluster test: $*"; }
skip() {
    say "skipped: $*"
    exit 0
}
fail() {
    say "FAILED: $*"
    exit 1
}

[ -x "$DRAPEON" ] || fail "no drapeon at $DRAPEON (build it first)"
for program in munged slurmctld slurmd sbatch squeue scancel scontrol sinfo; do
    command -v "$program" >/dev/null 2>&1 ||
        skip "$program is not installed (scripts/setup installs slurm-wlm and munge)"
done
[ "$(id -u)" -eq 0 ] || skip "slurmd must run as root to start jobs, and this is not root"

work=$(mktemp -d /tmp/drapeon-slurm-XXXXXX)
chmod 755 "$work"
daemons=()  # process ids, in the order started

cleanup() {
    local status=$?
    set +e
    if [ -f "$work/slurm.conf" ] && [ ${#daemons[@]} -gt 1 ]; then
        # Jobs first, so that no slurmstepd outlives slurmd.
        scancel --quiet --full --signal=KILL --user=root >/dev/null 2>&1
        for _ in $(seq 50); do
            [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
            sleep 0.2
        done
    fi
    local i
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        kill "${daemons[i]}" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "${daemons[i]}" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "${daemons[i]}" 2>/dev/null
        wait "${daemons[i]}" 2>/dev/null
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Slurm's clients retry for a long time when the controller does not answer: bound each call.
sbatch() { timeout 30 "$(type -P sbatch)" "$@"; }
squeue() { timeout 30 "$(type -P squeue)" "$@"; }
scancel() { timeout 30 "$(type -P scancel)" "$@"; }
scontrol() { timeout 30 "$(type -P scontrol)" "$@"; }
sinfo() { timeout 30 "$(type -P sinfo)" "$@"; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.5
    done
}

# A TCP port on loopback that nothing listens on.
free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 20000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || {
            echo "$port"
            return
        }
    done
    fail "no free port on loopback"
}

# --- the cluster ------------------------------------------------------------------------------
node=$(hostname -s)
mkdir -p "$work/state" "$work/spool" "$work/log"
head -c 1024 /dev/urandom >"$work/munge.key"
chmod 600 "$work/munge.key"
cat >"$work/slurm.conf" <<EOF
ClusterName=drapeontest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=5
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf

# The last lines a daemon wrote, to say why it did not come up.
why() { tail -n 3 "$work/log/$1" 2>/dev/null | tr '\n' ' '; }

munged -F -f --socket="$work/munge.socket" --key-file="$work/munge.key" --pid-file="$work/munged.pid" \
    --seed-file="$work/munged.seed" >"$work/log/munged.log" 2>&1 &
daemons+=($!)
wait_for 15 test -S "$work/munge.socket" || skip "munged did not start: $(why munged.log)"

slurmctld -D -i >"$work/log/slurmctld.out" 2>&1 &
daemons+=($!)
wait_for 30 scontrol ping || skip "slurmctld did not answer within 30 s: $(why slurmctld.log)"
slurmd -D >"$work/log/slurmd.out" 2>&1 &
daemons+=($!)
node_idle() { [ "$(sinfo -h -n "$node" -o %T)" = idle ]; }
wait_for 30 node_idle || skip "slurmd did not register within 30 s: $(why slurmd.log)"
say "one-node cluster up on loopback ($node, $(nproc) CPUs)"

# --- the shot, rendered here and on the cluster -------------------------------------------------
timeout 300 "$DRAPEON" demo --frames "$FRAMES" --device cpu --quiet "$work/demo" >/dev/null
render_options=(--scene "$work/demo/scene.abc" --plate "$work/demo/plate/plate.####.png" --device cpu)
mkdir -p "$work/local"
timeout 300 "$DRAPEON" render "${render_options[@]}" --quiet --out "$work/local/u.####.png"

# A folder name with a space, quotes and a command substitution: the script must carry it intact.
farm="$work/farm \$(touch pwned) 'q'"
mkdir -p "$farm"
job=$(timeout 60 "$DRAPEON" farm slurm "${render_options[@]}" --out "$farm/u.####.png" --tasks "$TASKS" --submit)
[[ $job =~ ^[0-9]+$ ]] || fail "drapeon farm slurm --submit printed \"$job\", not a job id"
say "submitted job $job ($TASKS tasks, $FRAMES frames)"

job_done() { [ -z "$(squeue -h -j "$1" -o %i 2>/dev/null)" ]; }
wait_for "$SHOT_TIMEOUT" job_done "$job" || fail "job $job did not finish within $SHOT_TIMEOUT s"

# Every frame, byte for byte as the local render; a log per task; nothing else.
check_frames() {
    local f name
    for f in $(seq "$FRAMES"); do
        name=$(printf 'u.%04d.png' "$f")
        [ -f "$farm/$name" ] || fail "$1: frame $f is missing (logs: $(tail -n 2 "$farm"/logs/* | tr '\n' ' '))"
        cmp -s "$farm/$name" "$work/local/$name" || fail "$1: frame $f differs from the local render"
    done
    [ -z "$(find "$farm" -maxdepth 1 -name '.*' -type f)" ] || fail "$1: temporary files left in the output folder"
    if [ -e "$work/pwned" ] || [ -e "$farm/pwned" ]; then fail "$1: a folder name was run as a command"; fi
}
check_frames "the whole array"
for t in $(seq 0 $((TASKS - 1))); do
    [ -s "$farm/logs/u.${job}_$t.log" ] || fail "task $t wrote no log"
done
say "all $FRAMES frames equal the local render"

# --- one task cancelled mid-run, then run again -------------------------------------------------
rm -f "$farm"/u.*.png
job=$(sbatch --parsable "$farm/u.sbatch")
job=${job%%;*}
victim=2
# Task 2 renders frames 9-12; cancel it once its first frame is written.
first_of_victim() { [ -f "$farm/u.0009.png" ]; }
wait_for "$SHOT_TIMEOUT" first_of_victim || fail "task $victim of job $job wrote nothing within $SHOT_TIMEOUT s"
scancel "${job}_$victim"
wait_for "$SHOT_TIMEOUT" job_done "$job" || fail "job $job did not end within $SHOT_TIMEOUT s"
missing=0
for f in 9 10 11 12; do [ -f "$farm/$(printf 'u.%04d.png' "$f")" ] || missing=$((missing + 1)); done
[ -z "$(find "$farm" -maxdepth 1 -name '.*' -type f)" ] || fail "the cancelled task left temporary files"
if [ "$missing" -eq 0 ]; then
    say "task $victim finished before its cancel arrived; running it again must still change nothing"
else
    victim_log="$farm/logs/u.${job}_$victim.log"
    grep -q "drapeon render: interrupted: .* --skip-existing" "$victim_log" ||
        fail "the cancelled task did not say it was interrupted (its log: $(tail -n 2 "$victim_log" | tr '\n' ' '))"
    say "cancelled task $victim mid-run: $missing of its 4 frames missing, its log says how to continue"
fi

again=$(sbatch --parsable --array="$victim" "$farm/u.sbatch")
again=${again%%;*}
wait_for "$SHOT_TIMEOUT" job_done "$again" || fail "job $again did not finish within $SHOT_TIMEOUT s"
check_frames "after running task $victim again"
say "passed: task $victim run again completed the shot with the same bytes"

# --- the composition shot -----------------------------------------------------------------------
comp_farm="$work/comp farm"
mkdir -p "$comp_farm"
job=$(cd "$work/demo/comp" && timeout 60 "$DRAPEON" farm slurm --comp shot.json --plate 'plate/plate.####.png' \
    --device cpu --out "$comp_farm/c.####.png" --tasks "$TASKS" --submit)
[[ $job =~ ^[0-9]+$ ]] || fail "drapeon farm slurm --comp --submit printed \"$job\", not a job id"
wait_for "$SHOT_TIMEOUT" job_done "$job" || fail "composition job $job did not finish within $SHOT_TIMEOUT s"
for f in $(seq "$FRAMES"); do
    name=$(printf 'c.%04d.png' "$f")
    [ -f "$comp_farm/$name" ] ||
        fail "composition shot: frame $f is missing (logs: $(tail -n 2 "$comp_farm"/logs/* | tr '\n' ' '))"
    cmp -s "$comp_farm/$name" "$work/demo/comp/unwrap/$(printf 'unwrap.%04d.png' "$f")" ||
        fail "composition shot: frame $f differs from the demo's unwrap"
done
say "passed: the composition shot rendered on the cluster equals the demo's unwrap"
