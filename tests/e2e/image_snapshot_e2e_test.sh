#!/usr/bin/env bash
# Each image is read once per run, before any board is touched, and every board gets that copy:
#  (a) `program`, with the main image appended to and the channel image replaced while channel
#      board 1 is half sent: the simulator receives the images as they were when the run began,
#      on all five boards, and the result's hashes and sizes are those of what it received;
#  (c) an empty channel image: refused before anything is sent, the simulator sees no frame;
#  (b) a fleet of three, with the main image replaced and the channel image appended to once the
#      first unit's channel board 1 is written: the same for every unit and its report row.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
source "$(dirname "$0")/fleet_netns.sh"
netns_test_begin

FAIL_SHOW=('*.log' '*.out' '*.csv')
sha() { sha256sum "$1" | cut -d' ' -f1; }
# new_images: fresh images in $work, and copies of them as the run must send them.
new_images() {
  head -c 60000 /dev/urandom >"$work/VEXAchan.bin"
  head -c 250000 /dev/urandom >"$work/VEXAmain.bin"
  cp "$work/VEXAchan.bin" "$work/sent-chan.bin"
  cp "$work/VEXAmain.bin" "$work/sent-main.bin"
}
# Another file put in the image's place by a rename, as a copy tool or a sync job does.
replace() { head -c "$2" /dev/urandom >"$1.new" && mv "$1.new" "$1"; }
grow() { head -c 4096 /dev/urandom >>"$1"; }

# (a) One device; the images change while channel board 1 is half sent.
start_sim
new_images
changed=0
status=0
while IFS= read -r line; do
  echo "$line" >>"$work/program.out"
  if ((changed == 0)) && [[ $line =~ \"event\":\"progress\",\"board\":0,\"value\":([0-9]+) ]] &&
    ((BASH_REMATCH[1] >= 50)); then
    grow "$work/VEXAmain.bin"
    replace "$work/VEXAchan.bin" 30000
    changed=1
  fi
done < <(cd "$work" && timeout 120 ip netns exec "$HOST_NS" "$cli" --json program \
  --mac 12-34-56-78-9A-BC --main VEXAmain.bin --channel VEXAchan.bin --boot-timeout 5 \
  2>"$work/program.log"; echo "exit $?" >"$work/program.status")
status=$(cut -d' ' -f2 "$work/program.status")
((changed == 1)) || fail "the run never reached half of channel board 1"
[[ $status -eq 0 ]] || fail "program exited $status"
for board in 1 2 3 4; do
  cmp -s "$work/sent-chan.bin" "$work/received/channel$board.bin" ||
    fail "channel board $board did not get the image the run began with"
done
cmp -s "$work/sent-main.bin" "$work/received/main.bin" ||
  fail "the main board did not get the image the run began with"
result=$(grep '"event":"result"' "$work/program.out")
[[ $(jq -r .main_sha256 <<<"$result") == "$(sha "$work/received/main.bin")" ]] ||
  fail "the result's main_sha256 is not that of what was received"
[[ $(jq -r .channel_sha256 <<<"$result") == "$(sha "$work/received/channel1.bin")" ]] ||
  fail "the result's channel_sha256 is not that of what was received"
[[ $(jq -r .main_bytes <<<"$result") -eq 250000 && $(jq -r .channel_bytes <<<"$result") -eq 60000 ]] ||
  fail "the result's sizes"
echo "program: five boards got the images as the run began, and the result names their hashes"

# (c) An empty channel image: the pre-flight refuses it and nothing reaches the device.
: >"$work/empty.bin"
frames_before=$(grep -c "connect request" "$work/sim.log" || true)
status=0
(cd "$work" && ip netns exec "$HOST_NS" "$cli" --json program --mac 12-34-56-78-9A-BC \
  --main VEXAmain.bin --channel empty.bin) >"$work/empty.out" 2>"$work/empty.log" || status=$?
[[ $status -eq 1 ]] || fail "an empty channel image: exit $status"
grep -q '"caption":"Error","text":"Channel image file is empty!\\n' "$work/empty.out" ||
  fail "an empty channel image: no box"
[[ $(jq -r 'select(.event=="result") | .preflight' "$work/empty.out") == failed ]] ||
  fail "an empty channel image: the result does not say the pre-flight failed"
[[ $(grep -c "connect request" "$work/sim.log" || true) -eq $frames_before ]] ||
  fail "a frame reached the device for an empty channel image"
stop_sim
echo "an empty channel image: refused before anything was sent"

# (b) A fleet of three; the images change once the first unit's channel board 1 is written.
count=3
fleet_up $count
at_exit fleet_sims_stop
fleet_devices_file "$work/devices.csv" $count
new_images
rm -rf "$work/fleet-received"; mkdir "$work/fleet-received"
fleet_sims_start "$work/devices.csv" "$work/fleet-received" "$work/fleet-sim"
(cd "$work" && timeout 120 ip netns exec "$FLEET_HOST_NS" "$cli" fleet --devices devices.csv \
  --main VEXAmain.bin --channel VEXAchan.bin --local-ip 192.168.1.1 --jobs $count \
  --boot-timeout 5 --report report.csv) >"$work/fleet.out" 2>"$work/fleet.log" &
fleet=$!
for ((waited = 0; waited < 300; waited++)); do
  [[ -e "$work/fleet-received/unit1/channel1.bin" ]] && break
  sleep 0.1
done
[[ -e "$work/fleet-received/unit1/channel1.bin" ]] || fail "unit1's channel board 1 never written"
replace "$work/VEXAmain.bin" 200000
grow "$work/VEXAchan.bin"
status=0
wait "$fleet" || status=$?
fleet_sims_stop
[[ $status -eq 0 ]] || fail "fleet exited $status"
for ((i = 1; i <= count; i++)); do
  for board in 1 2 3 4; do
    cmp -s "$work/sent-chan.bin" "$work/fleet-received/unit$i/channel$board.bin" ||
      fail "unit$i: channel board $board did not get the image the run began with"
  done
  cmp -s "$work/sent-main.bin" "$work/fleet-received/unit$i/main.bin" ||
    fail "unit$i: the main board did not get the image the run began with"
done
main_sha=$(sha "$work/sent-main.bin")
chan_sha=$(sha "$work/sent-chan.bin")
rows=$(tail -n +2 "$work/report.csv")
[[ $(grep -c "$main_sha" <<<"$rows") -eq $count && $(grep -c "$chan_sha" <<<"$rows") -eq $count ]] ||
  fail "the report's rows do not name the hashes of what was received"
echo "fleet of $count: every board got the images as the run began, and the report names them"
