#!/bin/bash
# One shard of a glimmo arena per task of a Slurm job array:
#
#   sbatch --array=0-$((N-1)) --cpus-per-task=C examples/slurm/arena.sbatch DIR ARENA_OPTIONS...
#
# Array task K plays shard K of N (N is the array's task count; the array must
# count from 0) with as many games at once as the task has cores, into
# DIR/shard-K. DIR must be on a file system that every node shares. When all
# tasks are done, the whole arena's table is
#
#   glimmo arena report DIR/shard-*
#
# for instance as a job that waits for the array:
#
#   sbatch --dependency=afterok:JOBID --wrap "glimmo arena report DIR/shard-*"
#
# glimmo and glimmo_judge are taken from PATH. A task that is stopped (scancel,
# a time limit) keeps the games it finished; submitting the same array again
# plays only the rest.
#SBATCH --job-name=glimmo-arena
#SBATCH --output=glimmo-arena-%A_%a.out
set -euo pipefail

if [ $# -lt 1 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ] || [ -z "${SLURM_ARRAY_TASK_COUNT:-}" ]; then
    echo "usage: sbatch --array=0-\$((N-1)) arena.sbatch DIR ARENA_OPTIONS..." >&2
    exit 2
fi
directory=$1
shift
shard=$SLURM_ARRAY_TASK_ID
shards=$SLURM_ARRAY_TASK_COUNT
if [ "$shard" -ge "$shards" ]; then
    echo "arena.sbatch: the array must count from 0 (task $shard of $shards)" >&2
    exit 2
fi
# As many games at once as the task has cores: --cpus-per-task, else the cores
# of the job on this node ("8" or "8(x2)"), else the cores it may run on.
jobs=${SLURM_CPUS_PER_TASK:-}
if [ -z "$jobs" ]; then
    jobs=${SLURM_JOB_CPUS_PER_NODE:-}
    jobs=${jobs%%[(,]*}
fi
[ -n "$jobs" ] || jobs=$(nproc)
mkdir -p "$directory"
exec glimmo arena --shard "$shard/$shards" --out "$directory/shard-$shard" -j "$jobs" "$@"
