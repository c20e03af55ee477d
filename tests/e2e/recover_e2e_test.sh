#!/usr/bin/env bash
# vexa-update-cli recover against a main board left in its boot loader, across two network
# namespaces:
#  (a) a simulator started in its boot loader (its command link silent): `connect` finds no
#      device; `recover` serves it the main image whole; then `connect` finds it;
#  (b) `program` against a simulator whose power fails at block 40 of the main image: the run
#      fails with the hint to recover; `recover` then brings the image in whole;
#  (c) two boards in their boot loaders: `recover --listen` lists both and answers neither, each
#      with its whole `recover` command, and `doctor` names the one asking instead of the silent
#      device, with its command, and the other by its MAC;
#  (d) `recover --devices` over three units, two boards in their boot loaders and one that never
#      asks: two done, one not finished; with `--jobs 2` the third begins only when one of the
#      first two has ended, and `--report` holds a record per unit as fleet's does.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
mac=12-34-56-78-9A-BC
head -c 6000 /dev/urandom >"$work/VEXAchan.bin"
head -c 250000 /dev/urandom >"$work/VEXAmain.bin"
real_work=$(cd "$work" && pwd -P)  # as the programs find their working folder
# recover_command MAC DEVICE: the whole command printed for a board, with the working folder's image.
recover_command() {
  echo "vexa-update-cli recover --mac $1 --main $real_work/VEXAmain.bin --device-ip $2 --local-ip 192.168.1.1"
}

sim_mac=$mac
connect() { (cd "$work" && in_host "$cli" connect --device-ip 192.168.1.200) >"$work/$1.out" 2>&1; }

# (a) In its boot loader from the start.
start_sim --in-boot-loader --bootp-interval 0.5
wait_for_line "$work/sim.log" "asking by BOOTP" || fail "the board does not ask"
connect before && fail "connect found a device whose application does not run"
status=0
(cd "$work" && timeout 60 ip netns exec "$HOST_NS" "$cli" --json recover --mac "$mac" \
  --main VEXAmain.bin --wait 20) >"$work/recover.out" 2>"$work/recover.log" || status=$?
[[ $status -eq 0 ]] || fail "recover exited $status"
cmp -s "$work/VEXAmain.bin" "$work/received/main.bin" || fail "the main image is not intact"
result=$(grep '"event":"result"' "$work/recover.out")
[[ $(jq -r .ok <<<"$result") == true ]] || fail "the result is not ok"
[[ $(jq -r .main_sha256 <<<"$result") == "$(sha256sum "$work/VEXAmain.bin" | cut -d' ' -f1)" ]] ||
  fail "the result's hash"
for board in 1 2 3 4; do
  [[ ! -e "$work/received/channel$board.bin" ]] || fail "recover touched channel board $board"
done
connect after || fail "connect did not find the recovered device"
stop_sim
echo "a board in its boot loader: recovered, and then found by connect"

# (b) The power fails at block 40 while program serves the main board; it comes back in its boot
# loader after 3 s, past the 1 s the boot gives a silent board.
start_sim --power-cut-at-block 40 --power-back-after 3 --bootp-interval 0.5
status=0
(cd "$work" && timeout 120 ip netns exec "$HOST_NS" "$cli" --json program --mac "$mac" \
  --main VEXAmain.bin --channel VEXAchan.bin --boot-timeout 1) >"$work/program.out" \
  2>"$work/program.log" || status=$?
[[ $status -eq 1 ]] || fail "program with a power cut exited $status"
grep -q "power cut at block 40" "$work/sim.log" || fail "no power cut"
[[ ! -e "$work/received/main.bin" ]] || fail "a cut image was kept"
jq -r 'select(.event=="result") | .reason' "$work/program.out" |
  grep -qF "the main board is in its boot loader without a complete image; run \`$(recover_command "$mac" 192.168.1.200)\`" ||
  fail "program did not give the recovery hint"
wait_for_line "$work/sim.log" "back in the boot loader" 15 || fail "the board did not come back"
status=0
(cd "$work" && timeout 60 ip netns exec "$HOST_NS" "$cli" recover --mac "$mac" \
  --main VEXAmain.bin --wait 20) >"$work/recover2.out" 2>"$work/recover2.log" || status=$?
[[ $status -eq 0 ]] || fail "recover after the power cut exited $status"
cmp -s "$work/VEXAmain.bin" "$work/received/main.bin" || fail "the recovered image is not whole"
stop_sim
echo "a power cut during program: the hint given, and recover brought the image in whole"

# (c) Two boards in their boot loaders, on .200 and .201.
device_if=$(ip -n "$DEVICE_NS" -o link show type veth | awk -F'[ :@]+' '{print $2}')
ip -n "$DEVICE_NS" addr add 192.168.1.201/24 dev "$device_if"
other=02-00-00-00-00-07
{
  echo "name,mac,device_ip,faults"
  echo "ours,$mac,192.168.1.200,--in-boot-loader --bootp-interval 0.5"
  echo "other,$other,192.168.1.201,--in-boot-loader --bootp-interval 0.5 --sname tiva"
} >"$work/sims.csv"
rm -rf "$work/received"; mkdir "$work/received"
ip netns exec "$DEVICE_NS" "$bin/vexa-sim" --devices "$work/sims.csv" --out "$work/received" \
  2>"$work/sims.log" &
sims=$!
at_exit "kill $sims 2>/dev/null"
wait_for_line "$work/sims.log" "vexa-sim: ready"
status=0
(cd "$work" && in_host "$cli" --json recover --listen --wait 3) >"$work/listen.out" \
  2>"$work/listen.log" || status=$?
[[ $status -eq 0 ]] || fail "--listen exited $status"
listed=$(jq -r 'select(.event=="result") | .boot_loaders[] | "\(.mac) \(.server_name)"' \
  "$work/listen.out" | sort | tr '\n' ' ')
[[ $listed == "$other tiva $mac stellaris " ]] || fail "--listen listed: $listed"
# Each boot loader's fix is its whole command, at the address its request came from.
fixes=$(jq -r 'select(.event=="check") | .fix' "$work/listen.out" | sort)
[[ $fixes == "$(printf '%s\n' "$(recover_command "$other" 192.168.1.201)" \
  "$(recover_command "$mac" 192.168.1.200)" | sort)" ]] || fail "--listen's fixes: $fixes"
if grep -q "BOOTP reply from" "$work/sims.log"; then fail "--listen answered a boot loader"; fi
status=0
(cd "$work" && in_host "$cli" doctor --mac "$mac") >"$work/doctor.out" 2>"$work/doctor.log" ||
  status=$?
[[ $status -eq 1 ]] || fail "doctor exited $status"
grep -F "a boot loader with MAC $mac is asking for its image" "$work/doctor.out" |
  grep -qF "fix: $(recover_command "$mac" 192.168.1.200)" ||
  fail "doctor did not name the asking boot loader"
status=0
in_host "$cli" doctor --mac 12-34-56-78-9A-BD >"$work/doctor2.out" 2>&1 || status=$?
grep -qE "boot loaders with MACs .* are asking, not 12-34-56-78-9A-BD: is the MAC right\?" \
  "$work/doctor2.out" ||
  fail "doctor did not name the boot loaders asking with other MACs"
if grep -q "BOOTP reply from" "$work/sims.log"; then fail "the doctor answered a boot loader"; fi
echo "two boot loaders asking: listed and named by the doctor, neither answered"

# (d) The two boards and a third that never asks, from one devices file.
{
  echo "name,mac,device_ip"
  echo "ours,$mac,192.168.1.200"
  echo "other,$other,192.168.1.201"
  echo "gone,02-00-00-00-00-09,192.168.1.202"
} >"$work/units.csv"
status=0
(cd "$work" && timeout 60 ip netns exec "$HOST_NS" "$cli" --json recover --devices units.csv \
  --main VEXAmain.bin --wait 5 --jobs 2 --report units-report.csv) >"$work/units.out" \
  2>"$work/units.log" || status=$?
[[ $status -eq 1 ]] || fail "--devices exited $status"
for name in ours other; do
  cmp -s "$work/VEXAmain.bin" "$work/received/$name/main.bin" || fail "$name: main image"
done
jq -r 'select(.event=="unit") | "\(.name) \(.outcome)"' "$work/units.out" | sort |
  tr '\n' ' ' | grep -qx "gone stopped other done ours done " || fail "--devices: the units' outcomes"
tail -n 1 "$work/units.out" | grep -qF '"units":3,"done":2,"failed":0,"not_finished":1' ||
  fail "--devices: the result"
# report_field UNIT COLUMN: a field of the unit's row in the report, by the header's name for it.
report_field() {
  local column
  column=$(head -n 1 "$work/units-report.csv" | tr -d '\r' | tr ',' '\n' | grep -nx "$2" | cut -d: -f1)
  [[ -n $column ]] || fail "report: no column $2"
  grep "^$1," "$work/units-report.csv" | tr -d '\r' | sed -E 's/"[^"]*"/q/g' | cut -d, -f"$column"
}
[[ $(head -n 1 "$work/units-report.csv" | tr -d '\r') == name,mac,device_ip,outcome,* ]] ||
  fail "--report: not fleet's header"
[[ $(wc -l <"$work/units-report.csv") -eq 4 ]] || fail "--report: not a row per unit"
for unit in "ours done" "other done" "gone stopped"; do
  set -- $unit
  [[ $(report_field "$1" outcome) == "$2" ]] || fail "--report: $1 not $2"
  [[ $(report_field "$1" main_sha256) == "$(sha256sum <"$work/VEXAmain.bin" | cut -d' ' -f1)" ]] ||
    fail "--report: $1's image"
  [[ -z $(report_field "$1" channel1) ]] || fail "--report: $1 has a channel board's result"
done
[[ $(report_field gone main) == 5 ]] || fail "--report: gone's main board"
# Two at once: the third unit began when the first of the other two had ended (ISO times in UTC
# sort as text).
first_end=$(printf '%s\n' "$(report_field ours ended)" "$(report_field other ended)" | sort | head -n 1)
[[ ! $(report_field gone started) < $first_end ]] ||
  fail "--jobs 2: gone began at $(report_field gone started), before any unit ended ($first_end)"
kill "$sims"; wait "$sims" || true
echo "recover --devices: two boards served, the one that never asked not finished"
