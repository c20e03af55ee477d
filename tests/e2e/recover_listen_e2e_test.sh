#!/usr/bin/env bash
# vexa-update-cli recover --listen in the host namespace, two simulated main boards sitting in
# their network boot loader in the device namespace (192.168.1.200 and .201, two MACs, one
# naming "stellaris", the other "tiva"): both are listed, as plain lines and as JSON events, and
# neither is answered (no BOOTP reply in their logs, no image received). The doctor names the
# boot loader asking instead of the silent device. With nobody asking, it says so and exits 0.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
device_if=$(ip -n "$DEVICE_NS" -o link show type veth | awk -F'[ :@]+' '{print $2}')
ip -n "$DEVICE_NS" addr add 192.168.1.201/24 dev "$device_if"

fail() { echo "FAIL: $*"; for f in "$work"/*.log "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

mac1=02-00-00-00-00-07
mac2=02-00-00-00-00-08
mkdir "$work/out1" "$work/out2"
ip netns exec "$DEVICE_NS" "$bin/vexa-sim" --in-boot-loader --bootp-interval 0.5 \
  --device-ip 192.168.1.200 --mac "$mac1" --out "$work/out1" 2>"$work/sim1.log" &
sim1=$!
ip netns exec "$DEVICE_NS" "$bin/vexa-sim" --in-boot-loader --bootp-interval 0.5 --sname tiva \
  --device-ip 192.168.1.201 --mac "$mac2" --out "$work/out2" 2>"$work/sim2.log" &
sim2=$!
wait_for_line "$work/sim1.log" "BOOTP request sent" || fail "the first board does not ask"
wait_for_line "$work/sim2.log" "BOOTP request sent" || fail "the second board does not ask"

time_re='[0-9]{2}:[0-9]{2}:[0-9]{2}'
iso_re='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z'

# The plain lines: a line per board, then the summary.
status=0
in_host "$cli" recover --listen --wait 3 >"$work/plain.out" 2>"$work/plain.log" || status=$?
[[ $status -eq 0 ]] || fail "plain: exit $status"
grep -Eqx "$mac1  stellaris  from [0-9.]+  [0-9]+ requests?, first $time_re, last $time_re" \
  "$work/plain.out" || fail "plain: no line for $mac1"
grep -Eqx "$mac2  tiva  from [0-9.]+  [0-9]+ requests?, first $time_re, last $time_re" \
  "$work/plain.out" || fail "plain: no line for $mac2"
grep -qx "recover: 2 boot loaders asked within 3 s; none was answered" "$work/plain.out" ||
  fail "plain: no summary"

# The JSON events: one per board, then the result.
status=0
in_host "$cli" recover --listen --wait 3 --json >"$work/json.out" 2>"$work/json.log" || status=$?
[[ $status -eq 0 ]] || fail "json: exit $status"
for pair in "$mac1 stellaris" "$mac2 tiva"; do
  read -r mac name <<<"$pair"
  grep -Eqx "\{\"event\":\"boot_loader\",\"mac\":\"$mac\",\"server_name\":\"$name\",\"address\":\"[0-9.]+\",\"requests\":[0-9]+,\"first\":\"$iso_re\",\"last\":\"$iso_re\"\}" \
    "$work/json.out" || fail "json: no event for $mac"
done
[[ $(grep -c '"event":"boot_loader"' "$work/json.out") -eq 2 ]] || fail "json: other boot loaders"
tail -n 1 "$work/json.out" >"$work/last.out"
grep -q '^{"event":"result","command":"recover",.*"boot_loaders":2,.*"exit":0}$' \
  "$work/last.out" || fail "json: no result event"

# The doctor: the device is silent on its link, its boot loader is asking.
status=0
in_host "$cli" doctor --json --mac "$mac1" >"$work/doctor.out" 2>"$work/doctor.log" || status=$?
[[ $status -eq 1 ]] || fail "doctor: exit $status"
grep -q "\"name\":\"device\",\"verdict\":\"fail\",\"detail\":\"no answer on UDP port 10, but a boot loader with MAC $mac1 is asking for its image\",\"fix\":\"vexa-update-cli recover --mac $mac1\"" \
  "$work/doctor.out" || fail "doctor: the boot loader is not named"
status=0
in_host "$cli" doctor --json --mac 12-34-56-78-9A-BC >"$work/doctor.out" 2>"$work/doctor.log" ||
  status=$?
[[ $status -eq 1 ]] || fail "doctor, another MAC: exit $status"
# The boards are named in the order they first asked, which is either.
grep -Eq "\"name\":\"device\",\"verdict\":\"fail\",\"detail\":\"no answer on UDP port 10, but boot loaders with MACs ($mac1, $mac2|$mac2, $mac1) are asking, not 12-34-56-78-9A-BC: is the MAC right\?\"" \
  "$work/doctor.out" || fail "doctor: the other MACs are not named"

# Nothing was answered: no reply reached either board, and no image was fetched.
for n in 1 2; do
  ! grep -q "BOOTP reply from" "$work/sim$n.log" || fail "board $n got a BOOTP reply"
  ! grep -q "image of" "$work/sim$n.log" || fail "board $n received an image"
  [[ ! -e "$work/out$n/main.bin" ]] || fail "board $n wrote main.bin"
done

# Nobody asking: said so, exit 0.
kill "$sim1" "$sim2"
wait "$sim1" "$sim2" 2>/dev/null || true
status=0
in_host "$cli" recover --listen --wait 1 >"$work/none.out" 2>"$work/none.log" || status=$?
[[ $status -eq 0 ]] || fail "nobody asking: exit $status"
grep -qx "recover: no boot loader asked within 1 s" "$work/none.out" || fail "nobody asking: no summary"
echo PASS
