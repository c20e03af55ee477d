#!/usr/bin/env bash
# The network boot on a LAN that is not quiet: another host on the device's segment broadcasts a
# BOOTP request for some other board every 200 ms. A lost DATA block is still sent again and the
# image arrives whole; a boot loader that never asks still ends in the give-up after the second
# trigger, not in the silence limit.
set -euo pipefail
bin=$1
source "$(dirname "$0")/netns.sh"
netns_test_begin

ip netns exec "$DEVICE_NS" "$bin/vexa_bootp_chatter" 255.255.255.255 67 >"$work/chatter.log" &
wait_for_line "$work/chatter.log" "chattering"

boot() {  # boot NAME [sim options]: runs the simulator and the boot server once
  local name=$1
  shift
  mkdir "$work/$name"
  start_sim "$@"
  status=0
  in_host "$bin/vexa_boot_runner" 192.168.1.1 192.168.1.200 12-34-56-78-9A-BC \
    "$work/VEXAmain.bin" >"$work/$name/events" 2>"$work/$name/server.log" || status=$?
  stop_sim
}

head -c 20000 /dev/urandom >"$work/VEXAmain.bin"
boot lossy --lose-data-block 3
[[ $status -eq 0 ]] || { cat "$work/lossy/server.log" "$work/sim.log"; echo "lossy boot ended with $status"; exit 1; }
cmp "$work/VEXAmain.bin" "$work/received/main.bin"

boot silent --no-bootp
[[ $status -eq 5 ]] || { cat "$work/silent/server.log"; echo "expected result 5, got $status"; exit 1; }
grep -qx "end gave_up" "$work/silent/events"
echo PASS
