#!/usr/bin/env bash
# Starts vexa-sim and runs vexa-update-cli against it. With root and network namespaces the two
# sit on either side of a veth pair (host 192.168.1.1, device 192.168.1.200), as on a real bench;
# otherwise both run on loopback.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sim=""
cleanup() { [[ -n "$sim" ]] && kill "$sim" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

wait_ready() {
  for _ in $(seq 100); do grep -q ready "$work/sim.log" && return 0; sleep 0.1; done
  echo "vexa-sim did not start:"; cat "$work/sim.log"; exit 1
}

if [[ $(id -u) -eq 0 ]] && ip netns add "vxdemo$$" 2>/dev/null; then
  ip netns del "vxdemo$$"
  source "$here/../tests/e2e/netns.sh"
  netns_up
  trap 'cleanup; netns_down' EXIT
  device_ip=192.168.1.200
  echo "== vexa-sim on $device_ip (device namespace), vexa-update-cli on 192.168.1.1 (host namespace)"
  ip netns exec "$DEVICE_NS" "$bin/vexa-sim" --device-ip "$device_ip" 2>"$work/sim.log" &
  sim=$!
  run() { ip netns exec "$HOST_NS" "$@"; }
else
  device_ip=127.0.0.1
  echo "== vexa-sim and vexa-update-cli on loopback ($device_ip)"
  "$bin/vexa-sim" --device-ip "$device_ip" 2>"$work/sim.log" &
  sim=$!
  run() { "$@"; }
fi
wait_ready

echo "== vexa-update-cli connect --device-ip $device_ip"
run "$bin/vexa-update-cli" connect --device-ip "$device_ip"
echo "== the simulator saw:"
sed 's/^/   /' "$work/sim.log"
