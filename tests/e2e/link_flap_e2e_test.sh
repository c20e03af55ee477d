#!/usr/bin/env bash
# A board that restarts on the boot trigger takes the link down with it: on a direct cable the
# host loses its carrier for a second or more, and the board's boot loader asks only once the
# link is back. The simulator plays that (--restart-link-flap); the host's end of the veth pair
# loses its carrier for as long. Each run updates the device whole, the main board included, and
# the boot server's log tells that it saw the carrier go and held its wait.
# FLAP_RUNS (default 3) sets the number of runs; the flaps go 1, 2, 3 s, then again.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
head -c 3000 /dev/urandom >"$work/VEXAchan.bin"
head -c 200000 /dev/urandom >"$work/VEXAmain.bin"
typed=12-34-56-78-9A-BC

runs=${FLAP_RUNS:-3}
(( runs >= 1 && runs <= 100 )) || fail "FLAP_RUNS must be 1 to 100"
succeeded=0
for ((run = 1; run <= runs; run++)); do
  flap=$(( (run - 1) % 3 + 1 ))
  start_sim --restart-link-flap "$flap"
  status=0
  (cd "$work" && in_host timeout 90 "$cli" program --mac "$typed" --json --log "$work/run-$run.log") \
    >"$work/run.out" 2>"$work/run.err" || status=$?
  grep -q "down for ${flap}000 ms (restart)" "$work/sim.log" ||
    fail "run $run: the simulator did not take its link down"
  if [[ $status -eq 0 ]] && cmp -s "$work/VEXAmain.bin" "$work/received/main.bin"; then
    succeeded=$((succeeded + 1))
  else
    echo "run $run (flap ${flap} s): exit $status"
    show "$work/run.out" "$work/run.err" "$work/run-$run.log" "$work/sim.log"
  fi
  grep -q "the local link went down: waiting for it to come back" "$work/run-$run.log" ||
    fail "run $run: the boot server did not see the carrier go"
  stop_sim
done
echo "link flaps of 1 to 3 s: $succeeded of $runs runs updated the device whole"
[[ $succeeded -eq $runs ]] || fail "$((runs - succeeded)) runs failed"
echo PASS
