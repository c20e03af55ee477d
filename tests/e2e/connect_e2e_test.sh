#!/usr/bin/env bash
# vexa-update-cli connect on the host side finds vexa-sim on the device side of a veth pair, and
# reports no device (exit 1, after the link's 3 s wait) once the simulator is gone.
set -euo pipefail
bin=$1
source "$(dirname "$0")/netns.sh"
netns_test_begin

start_sim

status=0
in_host "$bin/vexa-update-cli" connect -v --device-ip 192.168.1.200 --json >"$work/out.json" \
  2>"$work/err.log" || status=$?
cat "$work/out.json"
[[ $status -eq 0 ]] || { echo "expected exit 0, got $status"; cat "$work/err.log"; exit 1; }
grep -qx '{"event":"message","caption":"Device Status","text":"Device Found","icon":"information"}' \
  "$work/out.json"
grep -q '"event":"result".*"found":true' "$work/out.json"
grep -q "Bytes received: 6" "$work/err.log"
grep -q "connect request" "$work/sim.log"

stop_sim
status=0
start=$(date +%s%N)
in_host "$bin/vexa-update-cli" connect --device-ip 192.168.1.200 --json >"$work/out.json" \
  2>"$work/err.log" || status=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
cat "$work/out.json"
[[ $status -eq 1 ]] || { echo "expected exit 1, got $status"; exit 1; }
grep -q '"text":"ERR_PGM00 : No Device Found","icon":"error"' "$work/out.json"
(( elapsed_ms >= 3000 )) || { echo "gave up after ${elapsed_ms} ms, before the 3 s wait"; exit 1; }
echo "PASS (no device reported after ${elapsed_ms} ms)"
