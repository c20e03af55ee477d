#!/usr/bin/env bash
# The host's firewall is judged before the device is touched. nftables rules are loaded in the
# host namespace only (the machine's own rule set is never changed), vexa-sim runs in the device
# namespace. A rule dropping UDP 67, and an input chain that drops by default and accepts only
# UDP 9 and 10: vexa-update-cli program is refused with the main board's box and the reason,
# exit 1, and the simulator sees not one frame; the doctor fails its firewall check. A rule set
# that jumps to another chain cannot be judged: a warning, and the update goes through. When the
# chain it jumps to drops the BOOTP request, program, recover and a fleet's unit that hear no
# request name that rule among their reasons.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
command -v nft >/dev/null || skip "nft (nftables) is missing"
command -v jq >/dev/null || skip "jq is missing"
chmod 755 "$work"
head -c 3000 /dev/urandom >"$work/VEXAchan.bin"
head -c 120000 /dev/urandom >"$work/VEXAmain.bin"
chmod 644 "$work"/*.bin

# --verbose: the simulator logs every frame that reaches its command link, data commands too.
start_sim --verbose
started=$(wc -l <"$work/sim.log")

# has FILE [JQ-OPTIONS] CONDITION: whether any JSON line of FILE meets CONDITION.
has() {
  local file=$1
  shift
  jq -s -e "${@:1:$#-1}" "any(.[]; ${*: -1})" "$file" >/dev/null
}

# rules NFT-TEXT: the host namespace's rule set, in place of any earlier one.
rules() {
  in_host nft flush ruleset
  in_host nft -f - <<<"$1"
}

# refused SCENARIO FRAGMENT: the update refused before anything was sent, its box saying
# FRAGMENT, and the doctor (which asks the device whether it is there) failing its firewall
# check.
refused() {
  local scenario=$1 fragment=$2 status=0
  (cd "$work" && in_host "$cli" program --json --mac 12:34:56:78:9A:BC) >"$work/run.out" \
    2>"$work/run.log" || status=$?
  [[ $status -eq 1 ]] || fail "$scenario: exit $status, not 1"
  has "$work/run.out" --arg fragment "$fragment" '.event == "message" and .caption == "Error"
      and (.text | startswith("Check the MAC Address of the device!\n"))
      and (.text | contains($fragment))' ||
    fail "$scenario: no box saying '$fragment'"
  has "$work/run.out" '.event == "result" and .preflight == "failed" and .exit == 1' || fail "$scenario: no result event"
  [[ $(wc -l <"$work/sim.log") -eq $started ]] || fail "$scenario: the device saw traffic"
  [[ ! -e "$work/received/channel1.bin" ]] || fail "$scenario: a channel board was rewritten"

  status=0
  in_host "$cli" doctor --json --mac 12:34:56:78:9A:BC >"$work/doctor.out" 2>"$work/doctor.log" ||
    status=$?
  [[ $status -eq 1 ]] || fail "$scenario: the doctor exits $status, not 1"
  has "$work/doctor.out" --arg fragment "$fragment" '.event == "check" and .name == "firewall"
      and .verdict == "fail" and (.detail | contains($fragment))' || fail "$scenario: the doctor's firewall check does not fail on '$fragment'"
  started=$(wc -l <"$work/sim.log")  # the doctor's own connect request
  echo "$scenario: refused"
}

rules 'table inet vexa_fw {
  chain input { type filter hook input priority 0; policy accept; udp dport 67 drop; }
}'
refused "UDP 67 dropped" "rules that drop UDP the boot needs: inet vexa_fw input (handle"

rules 'table inet vexa_fw {
  chain input { type filter hook input priority 0; policy drop; udp dport { 9, 10 } accept; }
}'
refused "only UDP 9 and 10 accepted" \
  "chains whose policy drops UDP the boot needs, no rule accepting it: inet vexa_fw input drops UDP 67 (BOOTP)"

# Not judged: the datagrams go to another chain. A warning names the rule; the update goes on.
rules 'table inet vexa_fw {
  chain mine { }
  chain input { type filter hook input priority 0; policy accept; jump mine; }
}'
status=0
(cd "$work" && in_host "$cli" program --json --mac 12:34:56:78:9A:BC) >"$work/run.out" \
  2>"$work/run.log" || status=$?
[[ $status -eq 0 ]] || fail "a jump: exit $status, not 0"
has "$work/run.out" '.event == "check" and .name == "firewall" and .verdict == "warn"
    and (.detail | contains("inet vexa_fw input (handle")) and (.detail | contains("jumps to chain mine"))' ||
  fail "a jump: no warning naming the rule"
cmp -s "$work/VEXAmain.bin" "$work/received/main.bin" || fail "a jump: the main board differs"

# The chain jumped to drops the BOOTP request: the boot hears none, and the reason names the rule
# the pre-flight warned about. The simulator starts afresh for each run, its application running.
rules 'table inet vexa_fw {
  chain mine { udp dport 67 drop; }
  chain input { type filter hook input priority 0; policy accept; jump mine; }
}'
unjudged='the firewall rule inet vexa_fw input \(handle [0-9]+\) that the pre-flight could not judge \(jumps to chain mine\) may have dropped the BOOTP request'
# blamed NAME FILTER: the run NAME ended with exit 1 (in $status), and the reason jq's FILTER
# takes from NAME.out names the rule.
blamed() {
  local name=$1 path=$2
  [[ $status -eq 1 ]] || fail "$name: exit $status, not 1"
  jq -r "$path" "$work/$name.out" | grep -qE "$unjudged" || fail "$name: the rule is not named"
  echo "$name: the rule is named"
}
stop_sim
start_sim
status=0
(cd "$work" && in_host "$cli" program --json --mac 12:34:56:78:9A:BC) >"$work/dropped.out" \
  2>"$work/dropped.log" || status=$?
has "$work/dropped.out" '.event == "result" and .main == 5' || fail "dropped: not result 5"
blamed dropped 'select(.event == "result") | .reason'
stop_sim
start_sim
status=0
(cd "$work" && in_host "$cli" recover --json --mac 12:34:56:78:9A:BC --wait 2) \
  >"$work/recover-dropped.out" 2>"$work/recover-dropped.log" || status=$?
blamed recover-dropped 'select(.event == "result") | .reason'
stop_sim
start_sim
printf 'mac,device_ip\n12-34-56-78-9A-BC,192.168.1.200\n' >"$work/devices.csv"
status=0
(cd "$work" && in_host "$cli" fleet --json --devices devices.csv --main VEXAmain.bin \
  --channel VEXAchan.bin) >"$work/fleet-dropped.out" 2>"$work/fleet-dropped.log" || status=$?
blamed fleet-dropped 'select(.event == "unit") | .reason'
echo PASS
