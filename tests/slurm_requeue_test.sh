#!/usr/bin/env bash
# A long one-rule census survives the scheduler: the README's Slurm array job, taken from the
# README with one task of one long rule put in, runs on a real one-node cluster; it is requeued
# mid-run (scontrol requeue, whose SIGTERM reaches the census), then sent the time limit's warning
# (the signal its --signal asks for: the census saves its state and stops, and the script puts the
# task back in the queue); each time it goes on from its checkpoint, and the census it writes in the
# end is byte for byte that of an unbroken run.
#
#   bash tests/slurm_requeue_test.sh BUILD_DIR
#
# It needs root and Debian's Slurm and MUNGE; without them it is skipped, except under CI.
set -uo pipefail

build=$(cd "${1:?usage: slurm_requeue_test.sh BUILD_DIR}" && pwd)
testName=slurm_requeue
source "$(dirname "$0")/support/slurm.sh"
requireCluster
[ -x "$build/virn-census" ] || { echo "$testName: $build/virn-census has not been built"; exit 1; }

rule=LLRR
# Sets `moves` for a run of about `seconds` on this build and machine (an instrumented build is
# several times slower), from a short run of the same rule: long enough to be stopped twice.
calibrate() {
    local seconds=$1 probe=100000000 begin end
    begin=$(date +%s%N)
    "$build/virn-census" "$rule" --moves "$probe" -o /dev/null 2>/dev/null || fail "the census does not run"
    end=$(date +%s%N)
    moves=$((probe * seconds * 1000000000 / (end - begin + 1) / 1000000 * 1000000))
}

startCluster
cd "$work/jobs" || fail "no jobs folder"
ln -s "$build" build
calibrate 12
job=$(readmeJob virn-census --checkpoint) || fail "the README has no Slurm job with --checkpoint"
shrink job.sh "$job" '--array=1-64' '--array=1-1' '--cpus-per-task=16' '--cpus-per-task=1' '/64 ' '/1 ' \
    '--mem=40G' '--mem=1G' '--memory 32G' '--memory 512M' \
    '--letters 2..16 --moves 1e10' "$rule --moves $moves --checkpoint-every 1"
# The files of its one task, and the signal its --signal asks for before the time limit (to the
# script alone with B:, else to the census that srun runs).
taskFile() {
    local name
    name=$(grep -oE -- "$1 [^ ]+" job.sh | head -1 | cut -d' ' -f2)
    for variable in '$SLURM_ARRAY_TASK_ID' '${SLURM_ARRAY_TASK_ID}' '$k' '${k}'; do name=${name//"$variable"/1}; done
    echo "$name"
}
checkpoint=$(taskFile --checkpoint)
part=$(taskFile -o)
[ -n "$checkpoint" ] && [ -n "$part" ] || fail "the README's job names no --checkpoint or -o file"
warning=$(grep -oE -- '--signal=[^ ]+' job.sh | head -1 | cut -d= -f2)
[ -n "$warning" ] || fail "the README's job has no --signal"
warningSignal=${warning#B:}
warningSignal=${warningSignal%@*}
warningTo=()
[ "${warning#B:}" != "$warning" ] && warningTo=(--batch)
mkdir -p "$(dirname "$part")" "$(dirname "$checkpoint")"

# The unbroken run, beside the job.
build/virn-census "$rule" --moves "$moves" -o one.csv >one.log 2>&1 &
unbroken=$!

# Appending, the job's output keeps what each of its runs said.
id=$(slurm sbatch --parsable --open-mode=append job.sh 2>&1) || fail "sbatch refused the job: $id"

restarts() { slurm scontrol show job "$id" -o | grep -oE 'Restarts=[0-9]+' | head -1 | cut -d= -f2; }
state() { jobStates "$id" | head -1; }
running() {
    case $(state) in
        RUNNING) return 0 ;;
        PENDING | CONFIGURING) return 1 ;;
        COMPLETED) fail "the job ended before it could be stopped: its run is too short" ;;
        *) fail "the job ended ($(state)) before it could be stopped" ;;
    esac
}
checkpointNewerThan() { [ -s "$checkpoint" ] && [ "$(stat -c %.9Y "$checkpoint")" != "$1" ]; }
backInQueue() { [ "$(restarts)" = "$1" ] && [ "$(state)" = PENDING ]; }

# stopAndResume HOW N: stops the running job as HOW does, waits until it is back in the queue for
# the N-th time with its checkpoint written, and lets it start again at once (a requeued job
# otherwise waits two minutes).
stopAndResume() {
    local how=$1 count=$2 stamp
    waitFor "the job to run" running
    stamp=$( [ -e "$checkpoint" ] && stat -c %.9Y "$checkpoint")
    waitFor "a checkpoint of the running census" checkpointNewerThan "$stamp"
    $how >stop.log 2>&1 || fail "$how: $(cat stop.log)"
    waitFor "the job back in the queue ($how)" backInQueue "$count"
    [ -s "$checkpoint" ] || fail "the census left no checkpoint when stopped by $how"
    slurm scontrol update JobId="$id" StartTime=now || fail "cannot release the requeued job"
}
requeue() { slurm scontrol requeue "$id"; }
timeLimitWarning() { slurm scancel "${warningTo[@]}" --signal="$warningSignal" "$id"; }
stopAndResume requeue 1
stopAndResume timeLimitWarning 2

waitForJob "the requeued job" "$id"
wait "$unbroken" || fail "the unbroken run failed: $(cat one.log)"
output=$(cat slurm-*.out)
stops=$(grep -c 'the same command goes on from there' <<<"$output")
resumes=$(grep -c "going on from $checkpoint" <<<"$output")
[ "$stops" = 2 ] && [ "$resumes" = 2 ] || fail "the census said it stopped $stops times and went on $resumes times, not 2 and 2"
# One task of one shard writes the whole census.
cmp "$part" one.csv || fail "the census stopped twice differs from the unbroken run"
echo "$testName: $rule for $moves moves, requeued and stopped by the time limit's signal, resumed" \
    "twice from its checkpoint into the unbroken run's bytes"
exit 0
