#!/usr/bin/env bash
# vexa-update-cli doctor in the host namespace, vexa-sim in the device namespace: a healthy pair
# (every check ok, exit 0), then one thing broken at a time (an nftables rule dropping UDP 69, a
# run without privilege, the host's interface down), each check's verdict as expected and
# exit 1. Also the plain form: a line per check, verdict first, the fix when there is one.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
command -v nft >/dev/null || skip "nft (nftables) is missing"
host_if="${HOST_NS%h}a"  # netns.sh names the host's end of the veth pair after the namespace

start_sim

checks=("MAC address" "link" "other servers" "local address" "boot ports" "device network"
  "reverse-path filter" "firewall" "device")
nobody="setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all"

# doctor SCENARIO STATUS VERDICTS RUNNER: runs the doctor with --json and expects exit STATUS
# and, check by check in the order of $checks, the verdicts listed (comma-separated).
doctor() {
  local scenario=$1 want=$2 verdicts=$3 runner=${4:-env}
  local status=0
  # shellcheck disable=SC2086 # the runner's words
  in_host $runner "$cli" doctor --json --mac 12:34:56:78:9A:BC >"$work/doctor.out" \
    2>"$work/doctor.log" || status=$?
  [[ $status -eq $want ]] || fail "$scenario: exit $status, not $want"
  local -a expected
  IFS=, read -r -a expected <<<"$verdicts"
  local i failed=0
  for i in "${!checks[@]}"; do
    grep -q "^{\"event\":\"check\",\"name\":\"${checks[$i]}\",\"verdict\":\"${expected[$i]}\"," \
      "$work/doctor.out" || fail "$scenario: '${checks[$i]}' is not ${expected[$i]}"
    [[ ${expected[$i]} == fail ]] && failed=$((failed + 1))
  done
  [[ $(grep -c '"event":"check"' "$work/doctor.out") -eq ${#checks[@]} ]] ||
    fail "$scenario: other checks than expected"
  tail -n 1 "$work/doctor.out" >"$work/last.out"
  grep -q "^{\"event\":\"result\",\"command\":\"doctor\",.*\"failed\":$failed,.*\"exit\":$want}$" \
    "$work/last.out" || fail "$scenario: no result event"
  echo "$scenario: as expected"
}

# MAC, link, other servers, local address, boot ports, device network, reverse path, firewall,
# device
doctor healthy 0 "ok,ok,ok,ok,ok,ok,ok,ok,ok"

in_host nft add table inet vexa_test
in_host nft add chain inet vexa_test input '{ type filter hook input priority 0; }'
in_host nft add rule inet vexa_test input udp dport 69 drop
doctor "UDP 69 dropped" 1 "ok,ok,ok,ok,ok,ok,ok,fail,ok"
grep -q '"name":"firewall","verdict":"fail","detail":"rules that drop UDP the boot needs: inet vexa_test input' \
  "$work/doctor.out" || fail "the firewall check names no rule"
in_host nft delete table inet vexa_test

# Without privilege the boot ports cannot be bound, and nft cannot read the rules.
doctor unprivileged 1 "ok,ok,ok,ok,fail,ok,ok,not checked,ok" "$nobody"
grep -q '"name":"boot ports","verdict":"fail","detail":"UDP port 67 (BOOTP) needs root or CAP_NET_BIND_SERVICE","fix":"run as root, or grant it with: sudo setcap cap_net_bind_service=+ep /' \
  "$work/doctor.out" || fail "the refusal names no privilege, or no fix"

# The plain form of a healthy run, then of one whose interface is down.
status=0
in_host "$cli" doctor >"$work/plain.out" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "plain: exit $status"
grep -qx "ok          link: $host_if is up (up)" "$work/plain.out" || fail "plain: no link line"
grep -qx "doctor: 8 checks, 0 failed, 0 warned" "$work/plain.out" || fail "plain: no summary"

ip -n "$HOST_NS" link set "$host_if" down
doctor "interface down" 1 "ok,fail,ok,ok,ok,ok,ok,ok,fail"
status=0
in_host "$cli" doctor >"$work/plain.out" 2>&1 || status=$?
[[ $status -eq 1 ]] || fail "plain, interface down: exit $status"
grep -qx "fail        link: $host_if is down; fix: sudo ip link set $host_if up" \
  "$work/plain.out" || fail "plain: no fix for the link"
echo PASS
