#!/usr/bin/env bash
# The README's Slurm array jobs for the census and for the atlas, taken from the README as they
# stand with smaller sizes put in, submitted with sbatch to a real one-node cluster; the parts they
# write are merged as the README says, and the merged census and atlas compared byte for byte with
# one run of each.
#
#   bash tests/slurm_array_jobs_test.sh BUILD_DIR
#
# It needs root and Debian's Slurm and MUNGE; without them it is skipped, except under CI.
set -uo pipefail

build=$(cd "${1:?usage: slurm_array_jobs_test.sh BUILD_DIR}" && pwd)
testName=slurm_array_jobs
source "$(dirname "$0")/support/slurm.sh"
requireCluster
for program in virn-census virn-atlas; do
    [ -x "$build/$program" ] || { echo "$testName: $build/$program has not been built"; exit 1; }
done

rules="--letters 2..8 --moves 1e6"
memory="--memory 512M"
atlas="--numbers 2..300 --mode 3"
smallArray=('--array=1-64' '--array=1-4' '--cpus-per-task=16' '--cpus-per-task=1' '/64 ' '/4 ')

startCluster
cd "$work/jobs" || fail "no jobs folder"
# The jobs run the programs as the README writes them, build/virn-census, from the folder they
# were submitted from.
ln -s "$build" build
mkdir parts shards

job=$(readmeJob virn-census) || fail "the README has no Slurm array job for virn-census"
shrink census.sh "$job" "${smallArray[@]}" '--mem=40G' '--mem=1G' \
    '--letters 2..16 --moves 1e10' "$rules" '--memory 32G' "$memory"
job=$(readmeJob virn-atlas) || fail "the README has no Slurm array job for virn-atlas"
shrink atlas.sh "$job" "${smallArray[@]}" '--numbers 2..65535 --mode 3' "$atlas"

censusJob=$(slurm sbatch --parsable census.sh 2>&1) || fail "sbatch refused the census job: $censusJob"
atlasJob=$(slurm sbatch --parsable atlas.sh 2>&1) || fail "sbatch refused the atlas job: $atlasJob"
waitForJob "the census job" "$censusJob"
waitForJob "the atlas job" "$atlasJob"
for id in "$censusJob" "$atlasJob"; do
    tasks=$(jobStates "$id" | wc -l)
    [ "$tasks" = 4 ] || fail "job $id ran as $tasks tasks, not 4"
done

# run NAME COMMAND...: runs the command with its messages in NAME.log, failing the test if it fails.
run() {
    local name=$1
    shift
    "$@" >"$name.log" 2>&1 || fail "$*: $(cat "$name.log")"
}
run merge-census build/virn-census --merge census.csv parts/*.csv
run one-census build/virn-census $rules $memory -o one.csv
cmp census.csv one.csv || fail "the census merged from the array job's parts differs from one run"
run merge-atlas build/virn-atlas --merge atlas.png shards/*
run one-atlas build/virn-atlas $atlas -o one.png
cmp atlas.png one.png || fail "the atlas merged from the array job's shards differs from one run"

echo "$testName: a census of $(($(wc -l <one.csv) - 1)) rules and an atlas of 299 rules, each from" \
    "4 array tasks on Slurm, merged into exactly one run's bytes"
exit 0
