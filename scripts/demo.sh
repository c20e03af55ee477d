#!/usr/bin/env bash
# A full firmware update against the simulated device: vexa-sim plays the device, and
# vexa-update-cli programs the four channel boards, then the main board, with images made up on
# the spot. With root and network namespaces the two sit on either side of a veth pair (host
# 192.168.1.1, device 192.168.1.200), so the real broadcasts are used; otherwise both run on
# loopback.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sim=""
cleanup() {
  [[ -n "$sim" ]] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mac=12-34-56-78-9A-BC
mkdir -p "$work/images" "$work/received"
head -c 6000 /dev/urandom >"$work/images/VEXAchan_demo.bin"
head -c 250000 /dev/urandom >"$work/images/VEXAmain_demo.bin"

if [[ $(id -u) -eq 0 ]] && ip netns add "vxdemo$$" 2>/dev/null; then
  ip netns del "vxdemo$$"
  source "$here/../tests/e2e/netns.sh"
  netns_up
  trap 'cleanup; netns_down' EXIT
  device_ip=192.168.1.200 local_ip=192.168.1.1
  echo "== vexa-sim as $device_ip (device namespace), vexa-update-cli as $local_ip (host namespace)"
  ip netns exec "$DEVICE_NS" "$bin/vexa-sim" --device-ip "$device_ip" --mac "$mac" \
    --out "$work/received" 2>"$work/sim.log" &
  sim=$!
  run() { ip netns exec "$HOST_NS" "$@"; }
else
  device_ip=127.0.1.200 local_ip=127.0.1.1
  echo "== vexa-sim and vexa-update-cli on loopback ($device_ip and $local_ip)"
  "$bin/vexa-sim" --device-ip "$device_ip" --mac "$mac" --out "$work/received" 2>"$work/sim.log" &
  sim=$!
  run() { "$@"; }
fi
for _ in $(seq 100); do grep -q ready "$work/sim.log" && break; sleep 0.1; done

echo "== in a folder holding VEXAchan_demo.bin (6000 bytes) and VEXAmain_demo.bin (250000 bytes):"
echo "   vexa-update-cli program --mac $mac --device-ip $device_ip --local-ip $local_ip"
status=0
(cd "$work/images" && run "$bin/vexa-update-cli" program --mac "$mac" --device-ip "$device_ip" \
  --local-ip "$local_ip" --log "$work/cli.log") || status=$?

echo "== the simulator received:"
for board in 1 2 3 4; do
  cmp -s "$work/images/VEXAchan_demo.bin" "$work/received/channel$board.bin" &&
    echo "   channel board $board: the channel image, byte for byte" ||
    echo "   channel board $board: NOT the channel image"
done
cmp -s "$work/images/VEXAmain_demo.bin" "$work/received/main.bin" &&
  echo "   main board: the main image, byte for byte" || echo "   main board: NOT the main image"
if [[ $status -ne 0 ]]; then
  echo "== the update failed (exit $status); the utility's log:"; cat "$work/cli.log"
  echo "== the simulator's log:"; cat "$work/sim.log"
fi
exit "$status"
