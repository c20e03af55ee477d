#!/usr/bin/env bash
# vexa-update-cli reset-ip in the host namespace: one IP reset packet from each host address,
# port 9, to 255.255.255.255; an address whose port 9 is taken is passed over; a host with
# nothing but 127.0.0.1 sends nothing and says so.
set -euo pipefail
bin=$1
source "$(dirname "$0")/netns.sh"
netns_test_begin
mac=12-34-56-78-9A-BC
veth=$(ip -n "$HOST_NS" -o link show type veth | awk -F'[ :@]+' '{print $2}')
ip -n "$HOST_NS" addr add 192.168.1.2/24 dev "$veth"

start_sim

in_host "$bin/vexa-update-cli" reset-ip --json --mac "$mac" >"$work/out.json" 2>"$work/cli.log"
wait_for_line "$work/sim.log" "IP reset packet from 192.168.1.2:9"
wait_for_line "$work/sim.log" "IP reset packet from 192.168.1.1:9"
[[ $(grep -c "IP reset packet from" "$work/sim.log") -eq 2 ]]
grep -qx '{"event":"message","caption":"Reset","text":"IP Reset Packet sent!","icon":"information"}' \
  "$work/out.json"

# Port 9 of 192.168.1.2 taken: that address is passed over, the other still sends.
ip netns exec "$HOST_NS" "$bin/vexa_udp_port_holder" 192.168.1.2 9 >"$work/holder.log" &
holder=$!
at_exit "kill $holder"
wait_for_line "$work/holder.log" "holding"
in_host "$bin/vexa-update-cli" reset-ip -v --mac "$mac" >"$work/out.txt" 2>"$work/cli.log"
for _ in $(seq 50); do [[ $(grep -c "IP reset packet from" "$work/sim.log") -ge 3 ]] && break; sleep 0.1; done
[[ $(grep -c "IP reset packet from 192.168.1.1:9" "$work/sim.log") -eq 2 ]]
[[ $(grep -c "IP reset packet from 192.168.1.2:9" "$work/sim.log") -eq 1 ]]
grep -q "passed over 192.168.1.2" "$work/cli.log"
grep -qx "Reset: IP Reset Packet sent!" "$work/out.txt"

# A namespace with nothing but the loopback: nothing is sent, a warning, exit 1.
lonely="${HOST_NS}l"
ip netns add "$lonely"
at_exit "ip netns del $lonely"
ip -n "$lonely" link set lo up
status=0
ip netns exec "$lonely" "$bin/vexa-update-cli" reset-ip --json --mac "$mac" >"$work/out.json" \
  2>/dev/null || status=$?
[[ $status -eq 1 ]] || { echo "expected exit 1, got $status"; exit 1; }
grep -q '"caption":"Reset",.*"icon":"warning"' "$work/out.json"
grep -q '"sent":0' "$work/out.json"
echo PASS
