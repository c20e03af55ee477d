#!/usr/bin/env bash
# The network boot across a veth pair: the trigger goes out as a directed broadcast
# (192.168.1.255), the boot loader asks by limited broadcast (255.255.255.255), and the image
# the simulator receives is the file, byte for byte.
set -euo pipefail
bin=$1
source "$(dirname "$0")/netns.sh"
netns_test_begin

head -c 150000 /dev/urandom >"$work/VEXAmain.bin"
start_sim

status=0
in_host "$bin/vexa_boot_runner" 192.168.1.1 192.168.1.200 12-34-56-78-9A-BC \
  "$work/VEXAmain.bin" >"$work/events" 2>"$work/server.log" || status=$?
cat "$work/server.log" "$work/sim.log"
[[ $status -eq 0 ]] || { echo "boot server ended with $status"; exit 1; }
grep -q "boot trigger from 192.168.1.1" "$work/sim.log"
grep -q "BOOTP reply from 192.168.1.1:67" "$work/sim.log"
grep "^progress " "$work/events" | tail -n 1 | grep -qx "progress 4 100"
tail -n 1 "$work/events" | grep -qx "end last_ack"
cmp "$work/VEXAmain.bin" "$work/received/main.bin"
echo PASS
