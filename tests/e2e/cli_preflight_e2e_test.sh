#!/usr/bin/env bash
# vexa-update-cli program finds what would fail at the main board before it touches the device:
# across two network namespaces, a run without the privilege for port 67, a run whose local
# address no interface holds and a run whose port 67 another program holds are each refused
# with the boot server's box and the reason, exit 1, and the simulator sees not one frame on
# its command link nor a trigger. So is an empty VEXAmain.bin that the scan of the working folder
# finds, by `program` and by `recover`, with the box Browse shows for it and the file named. A
# device outside the local network is only a warning: the run goes on to look for it.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
chmod 755 "$work"
head -c 3000 /dev/urandom >"$work/VEXAchan.bin"
head -c 120000 /dev/urandom >"$work/VEXAmain.bin"
chmod 644 "$work"/*.bin

# --verbose: the simulator logs every frame that reaches its command link, data commands too.
start_sim --verbose
started=$(wc -l <"$work/sim.log")

# Who runs the utility: root as it is, or nobody without any capability.
declare -A runners=(
  [root]="env"
  [nobody]="setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all"
)

ip netns exec "$HOST_NS" "$bin/vexa_udp_port_holder" 0.0.0.0 67 >"$work/holder.out" &
holder=$!
at_exit "kill $holder 2>/dev/null"
wait_for_line "$work/holder.out" "holding"

# refused RUNNER LOCAL-IP FRAGMENT: the run refused before anything was sent, saying FRAGMENT.
refused() {
  local runner=$1 local_ip=$2 fragment=$3
  local status=0
  # shellcheck disable=SC2086 # the runner's words
  (cd "$work" && in_host ${runners[$runner]} "$cli" program --mac 12:34:56:78:9A:BC \
    --local-ip "$local_ip") >"$work/run.out" 2>"$work/run.log" || status=$?
  [[ $status -eq 1 ]] || fail "$runner $local_ip: exit $status, not 1"
  grep -qx "Error: Check host IP Address!" "$work/run.out" || fail "$runner $local_ip: no box"
  grep -qF -- "$fragment" "$work/run.out" || fail "$runner $local_ip: no '$fragment'"
  grep -qx "program: stopped before the device was touched" "$work/run.out" ||
    fail "$runner $local_ip: no result"
  [[ $(wc -l <"$work/sim.log") -eq $started ]] || fail "$runner $local_ip: the device saw traffic"
  cat "$work/run.out"
}

refused root 192.168.1.1 "UDP port 67 (BOOTP) is held by another program"
refused root 192.168.1.7 "no interface of this host holds the address 192.168.1.7"
kill "$holder"
wait "$holder" || true
refused nobody 192.168.1.1 "UDP port 67 (BOOTP) needs root or CAP_NET_BIND_SERVICE"

# An empty main image found by the scan: refused as Browse would refuse it, the device untouched.
mkdir "$work/empty-main"
: >"$work/empty-main/VEXAmain.bin"
cp "$work/VEXAchan.bin" "$work/empty-main/"
for command in program recover; do
  status=0
  (cd "$work/empty-main" && in_host "$cli" "$command" --mac 12:34:56:78:9A:BC) \
    >"$work/empty-$command.out" 2>"$work/empty-$command.log" || status=$?
  [[ $status -eq 1 ]] || fail "empty main image, $command: exit $status, not 1"
  grep -qx "File Selection: Error Code 0x00 : Wrong file uploaded!" "$work/empty-$command.out" ||
    fail "empty main image, $command: no box"
  grep -qx "  VEXAmain.bin holds 0 bytes: the main board would be left with no firmware" \
    "$work/empty-$command.out" || fail "empty main image, $command: no reason naming the file"
  grep -qE "^$command: stopped before (the device was touched|anything was sent)$" \
    "$work/empty-$command.out" || fail "empty main image, $command: no result"
  [[ $(wc -l <"$work/sim.log") -eq $started ]] ||
    fail "empty main image, $command: the device saw traffic"
  cat "$work/empty-$command.out"
done

# A device outside the local network: a warning, then the run looks for it (and finds nobody).
status=0
(cd "$work" && in_host "$cli" program --device-ip 10.1.2.3) >"$work/run.out" \
  2>"$work/run.log" || status=$?
[[ $status -eq 1 ]] || fail "device elsewhere: exit $status, not 1"
grep -q "^warn  *device network: 10.1.2.3 is not in the network of 192.168.1.1/255.255.255.0" \
  "$work/run.out" || fail "device elsewhere: no warning"
grep -qx "Device Status: ERR_PGM00 : No Device Found" "$work/run.out" ||
  fail "device elsewhere: the run did not go on"
echo PASS
