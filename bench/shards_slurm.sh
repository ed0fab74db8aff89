#!/usr/bin/env bash
# The 400-game event in four shards as a Slurm job array on this machine: a controller
# and a node on localhost (Debian's slurm-wlm, no munge: auth/none, ports 6917/6918, all
# state under the work folder), started and stopped by this script. Shard 2 is killed
# with SIGKILL in the middle and resubmitted with -resume; then the shards are merged and
# checked (games, every pairing once, standings against the merged PGN).
# Usage: bench/shards_slurm.sh [work folder]   (as the user the daemons run as)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-/tmp/zel-shards-slurm}")
rm -rf "$work" && mkdir -p "$work"/{spool,state,log}
source bench/shards_common.sh
build_targets
command -v slurmctld >/dev/null || { echo "slurm-wlm is not installed (scripts/setup.sh)"; exit 1; }

conf=$work/slurm.conf
user=$(id -un)
cat > "$conf" <<CONF
ClusterName=zel
SlurmctldHost=localhost
SlurmctldPort=6917
SlurmdPort=6918
AuthType=auth/none
CredType=cred/none
SlurmUser=$user
SlurmdUser=$user
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SchedulerType=sched/builtin
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=zelnode NodeHostname=$(hostname) NodeAddr=127.0.0.1 CPUs=$shards State=UNKNOWN
PartitionName=zel Nodes=zelnode Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$conf
slurmctld -f "$conf" -D -i > "$work/log/ctld.out" 2>&1 &
ctld=$!
slurmd -f "$conf" -D -N zelnode > "$work/log/d.out" 2>&1 &
node=$!
stop_daemons() { kill "$node" "$ctld" 2>/dev/null || true; wait "$node" "$ctld" 2>/dev/null || true; }
trap stop_daemons EXIT
for _ in $(seq 60); do sinfo -h -o %T 2>/dev/null | grep -q idle && break; sleep 0.5; done
sinfo

# One job script for every shard: the array index is the shard; the runner's pid is kept
# so that the demonstration can kill exactly that process.
job=$work/shard.sh
cat > "$job" <<JOB
#!/usr/bin/env bash
#SBATCH --job-name=zel-shard
#SBATCH --cpus-per-task=1
#SBATCH --output=$work/slurm-%a.out
work=$work
cd $PWD
source bench/shards_common.sh
k=\${SLURM_ARRAY_TASK_ID}
if [ "\${RESUME:-}" = 1 ]; then
  $runner -resume -state "$work/shard\$k.json" -quiet > "$work/shard\$k.resumed.out" &
else
  $runner \$(event_args \$k) > "$work/shard\$k.out" &
fi
echo \$! > "$work/shard\$k.pid"
wait \$!
JOB
chmod +x "$job"
start=$(date +%s.%N)
array=$(sbatch --parsable --array=1-$shards "$job")
echo "job array $array submitted"
# Kill shard 2 with SIGKILL once it has recorded a few games.
for _ in $(seq 600); do
  [ -f "$work/shard2.pgn" ] && [ "$(grep -c '^\[Event ' "$work/shard2.pgn" || true)" -ge 30 ] && break
  sleep 0.2
done
kill -9 "$(cat "$work/shard2.pid")"
echo "shard 2 killed after $(grep -c '^\[Event ' "$work/shard2.pgn") games"
while squeue -h -j "$array" 2>/dev/null | grep -q .; do sleep 1; done
resumed=$(RESUME=1 sbatch --parsable --export=ALL,RESUME=1 --array=2 "$job")
echo "shard 2 resubmitted with -resume as job $resumed"
while squeue -h -j "$resumed" 2>/dev/null | grep -q .; do sleep 1; done
echo "shards played in $(echo "$(date +%s.%N) - $start" | bc) s"
sacct >/dev/null 2>&1 || true
grep -h "Resumed\|complete" "$work"/shard2*.out || true
$runner -merge "$work"/shard?.json -state "$work/merged.json" -name "Shards merged" -pgnout "$work/merged.pgn" \
  | tee "$work/merge.out"
bench/check_merge.py "$work/merged.pgn" "$work/merge.out" "$games"
