#!/usr/bin/env bash
# The host's firewall is judged before the device is touched. nftables rules are loaded in the
# host namespace only (the machine's own rule set is never changed), vexa-sim runs in the device
# namespace. A rule dropping UDP 67, and an input chain that drops by default and accepts only
# UDP 9 and 10: vexa-update-cli program is refused with the main board's box and the reason,
# exit 1, and the simulator sees not one frame; the doctor fails its firewall check. A rule set
# that jumps to another chain cannot be judged: a warning, and the update goes through.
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
echo PASS
