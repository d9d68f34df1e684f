# A one-node Slurm cluster of a test's own, sourced after setting `testName`: MUNGE, slurmctld and
# slurmd started from a fresh folder under /tmp with their own ports, socket, key, state and logs,
# so that tests running at the same time never meet, and stopped by process id when the test exits,
# however it ends. Client commands go through `slurm COMMAND...`, which points them at this cluster.
# `readmeJob` and `shrink` take the README's job scripts as they stand, at sizes for a test.
#
# Only root can run the daemons as they are set up here. Without root, or without the packages,
# the test is skipped (exit 0), except under CI (CI=true), where it fails.

work=""            # the cluster's folder; the test's own files go in $work/jobs
conf=""            # its slurm.conf
nodeName=""
clusterPids=()     # munged, slurmctld, slurmd, in the order started
clusterTimeout=${VIRN_SLURM_TIMEOUT:-300}   # seconds for the whole test, against a hang

# Fails the test, with the ends of the daemons' logs and of the jobs' output.
fail() {
    echo "$testName: FAILED: $*"
    local log
    for log in "$work"/logs/*.log "$work"/jobs/slurm-*.out; do
        [ -s "$log" ] && tail -12 "$log" | sed "s|^|  $(basename "$log"): |"
    done
    exit 1
}

notRun() {
    if [ "${CI:-}" = true ]; then
        echo "$testName: FAILED: cannot run under CI: $* (make test-deps installs the packages; the daemons need root)"
        exit 1
    fi
    echo "$testName: not run: $* (make test-deps installs the packages; the daemons need root)"
    exit 0
}

requireCluster() {
    local missing="" tool
    for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol scancel sinfo; do
        command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
    done
    [ -z "$missing" ] || notRun "missing$missing"
    [ "$(id -u)" = 0 ] || notRun "not root"
}

slurm() { SLURM_CONF="$conf" "$@"; }

# The processes this cluster started, found by the configuration file in their environment: the
# daemons and everything they ran (slurmstepd, the jobs' shells and programs), and nothing else.
clusterProcesses() {
    local entry
    for entry in /proc/[0-9]*; do
        [ "${entry#/proc/}" = "$$" ] && continue
        tr '\0' '\n' 2>/dev/null <"$entry/environ" | grep -qxF "SLURM_CONF=$conf" && echo "${entry#/proc/}"
    done
}

# Ends process `pid` with TERM, then KILL if it is still there after a few seconds.
endProcess() {
    local pid=$1 tries
    kill -TERM "$pid" 2>/dev/null || return 0
    for tries in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

stopCluster() {
    local pid index
    if [ ${#clusterPids[@]} -ge 2 ] && kill -0 "${clusterPids[1]}" 2>/dev/null; then
        slurm scancel --user=root --quiet 2>/dev/null
    fi
    # The daemons in the reverse order of their start, then whatever of theirs is left.
    for ((index = ${#clusterPids[@]} - 1; index >= 0; index--)); do
        endProcess "${clusterPids[index]}"
    done
    clusterPids=()
    if [ -n "$conf" ]; then
        for pid in $(clusterProcesses); do kill -KILL "$pid" 2>/dev/null; done
    fi
}

cleanUp() {
    stopCluster
    if [ "${VIRN_SLURM_KEEP:-}" = 1 ]; then echo "$testName: files kept in $work"; else rm -rf "$work"; fi
}

# A port that nothing on this machine uses now; `startCluster` tries again if one is taken in between.
freePort() {
    local port hex
    while :; do
        port=$((20000 + RANDOM % 30000))
        hex=$(printf ':%04X$' "$port")
        awk 'NR > 1 { print $2 }' /proc/net/tcp /proc/net/tcp6 2>/dev/null | grep -q "$hex" || break
    done
    echo "$port"
}

startMunge() {
    local dir=$work/munge
    mkdir -m 700 "$dir" || fail "cannot make $dir"
    # MUNGE wants its socket's folder open to all and its key readable by its owner only.
    mkdir -m 755 "$work/socket"
    mungekey --create --keyfile="$dir/munge.key" >"$work/logs/mungekey.log" 2>&1 || fail "mungekey failed"
    SLURM_CONF="$conf" munged --foreground --socket="$work/socket/munge" --key-file="$dir/munge.key" \
        --pid-file="$dir/munged.pid" --seed-file="$dir/munged.seed" --log-file="$work/logs/munged.log" \
        >>"$work/logs/munged.log" 2>&1 &
    clusterPids+=($!)
    waitFor "MUNGE's socket" test -S "$work/socket/munge"
}

writeConfiguration() {
    local host
    host=$(uname -n)
    host=${host%%.*}
    cat >"$conf" <<EOF
ClusterName=$nodeName
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$1
SlurmdPort=$2
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/socket/munge
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/state/slurmctld.pid
SlurmdPidFile=$work/spool/slurmd.pid
SlurmctldLogFile=$work/logs/slurmctld.log
SlurmdLogFile=$work/logs/slurmd.log
# Without cgroups: processes are tracked by their parents, tasks are not bound to cores.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
# The node has the CPUs and memory written here, whatever the machine has, so that the tests run
# alike on every machine.
SlurmdParameters=config_overrides
NodeName=$nodeName NodeHostname=$host NodeAddr=127.0.0.1 CPUs=4 RealMemory=2048 State=UNKNOWN
PartitionName=test Nodes=$nodeName Default=YES MaxTime=INFINITE State=UP
EOF
}

nodeIdle() { [ "$(slurm sinfo -h -n "$nodeName" -o %t 2>/dev/null)" = idle ]; }
daemonsAlive() {
    local pid
    for pid in "${clusterPids[@]}"; do kill -0 "$pid" 2>/dev/null || return 1; done
}

# Starts the slurm daemons on two free ports and waits until the node takes jobs; tries other
# ports when a daemon ends first (a port taken in the meantime).
startSlurm() {
    local try started
    for try in 1 2 3; do
        writeConfiguration "$(freePort)" "$(freePort)"
        SLURM_CONF="$conf" slurmctld -D -f "$conf" >>"$work/logs/slurmctld.out" 2>&1 &
        clusterPids+=($!)
        SLURM_CONF="$conf" slurmd -D -N "$nodeName" -f "$conf" >>"$work/logs/slurmd.out" 2>&1 &
        clusterPids+=($!)
        started=$(date +%s)
        while daemonsAlive && ! nodeIdle && [ $(($(date +%s) - started)) -lt 30 ]; do sleep 0.2; done
        nodeIdle && return 0
        endProcess "${clusterPids[2]}"
        endProcess "${clusterPids[1]}"
        clusterPids=("${clusterPids[0]}")
    done
    fail "the node did not come up"
}

# The cluster, with its folder in `work` and a folder for the jobs' files in $work/jobs.
startCluster() {
    work=$(mktemp -d /tmp/virn-slurm-XXXXXX) || fail "cannot make a folder under /tmp"
    chmod 755 "$work"
    trap cleanUp EXIT
    trap 'exit 1' INT TERM
    conf=$work/slurm.conf
    nodeName=virn$$
    mkdir -p "$work/logs" "$work/state" "$work/spool" "$work/jobs"
    startMunge
    startSlurm
    echo "$testName: cluster $nodeName up on $(grep -oE 'Port=[0-9]+' "$conf" | tr '\n' ' ')"
}

started=$(date +%s)
# Polls the command given every fifth of a second until it succeeds or the test's time is up.
waitFor() {
    local what=$1
    shift
    until "$@"; do
        [ $(($(date +%s) - started)) -ge "$clusterTimeout" ] && fail "timed out waiting for $what"
        sleep 0.2
    done
}

# The states of a job's tasks (of every task of an array job), one a line.
jobStates() { slurm scontrol show job "$1" -o 2>/dev/null | grep -oE 'JobState=[A-Z_]+' | cut -d= -f2; }
jobFinished() {
    local states
    states=$(jobStates "$1")
    [ -n "$states" ] && ! grep -qvE '^(COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY|BOOT_FAIL|DEADLINE|PREEMPTED)$' <<<"$states"
}

# Waits for job `id` to end and fails unless every task of it completed; `what` names it.
waitForJob() {
    local what=$1 id=$2
    waitFor "$what" jobFinished "$id"
    if jobStates "$id" | grep -qv '^COMPLETED$'; then
        fail "$what: $(jobStates "$id" | sort | uniq -c | tr -s ' \n' ' ')"
    fi
}

readme="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/README.md"
# Prints the README's job script that runs build/PROGRAM (and has WORD, if given): the first fenced
# block that starts with #!/bin/sh and has an #SBATCH --array line.
readmeJob() {
    awk -v program="build/$1 " -v word="${2:-#SBATCH}" '
        /^```/ {
            if (inside && first == "#!/bin/sh" && index(text, "#SBATCH --array") && index(text, program) && index(text, word)) {
                printf "%s", text
                found = 1
                exit
            }
            inside = !inside; text = ""; first = ""; next
        }
        inside { if (first == "") first = $0; text = text $0 "\n" }
        END { exit !found }' "$readme"
}

# Writes FILE: TEXT with each FROM replaced by its TO (pairs of arguments). A FROM missing from the
# text fails the test, so that a change to the README's jobs is seen here.
shrink() {
    local file=$1 text=$2
    shift 2
    while [ $# -ge 2 ]; do
        [[ $text == *"$1"* ]] || fail "the README's job no longer has \"$1\": $text"
        text=${text//"$1"/"$2"}
        shift 2
    done
    printf '%s' "$text" >"$file"
}
