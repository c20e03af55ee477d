#!/usr/bin/env bash
# vexa-update-cli fleet against eight simulated devices behind one bridge (tests/e2e/
# fleet_netns.sh: two namespaces of four devices, each played by one vexa-sim --devices process
# reading its rows of the same devices file the command reads).
#  (a) all good: exit 0, a done unit line per device and a result line that says so, the CSV
#      report the same, and each device's five images equal to their sources (a row's own main
#      and channel columns win over --main and --channel);
#  (b) unit3 refuses channel board 3's start command and unit5 never reads its image after the
#      BOOTP reply: the six others are done with all their images, the exit status is 1, and the
#      JSON lines and the CSV report say which two failed, on which board and with which code.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
source "$(dirname "$0")/fleet_netns.sh"
netns_require
command -v jq >/dev/null || skip "jq is missing (scripts/install-deps.sh)"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
trap run_cleanups EXIT
count=8
fleet_up $count

head -c 6000 /dev/urandom >"$work/chan.bin"
head -c 250000 /dev/urandom >"$work/main.bin"
head -c 7001 /dev/urandom >"$work/chan8.bin"
head -c 120001 /dev/urandom >"$work/main8.bin"

FAIL_SHOW=('*.log' '*.out' '*.csv')

# The devices file of the fleet and of the simulators: unit8 has images of its own.
# devices FAULTS...: see fleet_devices_file.
devices() {
  local csv="$work/devices.csv"
  fleet_devices_file "$csv.base" $count "$@"
  { head -n 1 "$csv.base" | sed 's/$/,main,channel/'
    tail -n +2 "$csv.base" | sed -e '$!s/$/,,/' -e '$s/$/,main8.bin,chan8.bin/'
  } >"$csv"
}

# run NAME: the fleet update, its exit status in $status; JSON lines in NAME.out, report in
# NAME.csv.
run() {
  rm -rf "$work/received"; mkdir "$work/received"
  fleet_sims_start "$work/devices.csv" "$work/received" "$work/$1-sim"
  status=0
  (cd "$work" && timeout 120 ip netns exec "$FLEET_HOST_NS" "$cli" fleet \
    --devices devices.csv --main main.bin --channel chan.bin --local-ip 192.168.1.1 \
    --jobs $count --boot-timeout 3 --json --report "$1.csv") >"$work/$1.out" \
    2>"$work/$1.log" || status=$?
  fleet_sims_stop
}

# same_images UNIT BOARDS...: the unit's received images of those boards (1-4, main) equal the
# sources; the other boards' images were never received.
same_images() {
  local unit=$1 board main=main.bin chan=chan.bin
  shift
  [[ $unit == unit8 ]] && main=main8.bin chan=chan8.bin
  for board in 1 2 3 4 main; do
    local got="$work/received/$unit/channel$board.bin" want="$work/$chan"
    [[ $board == main ]] && got="$work/received/$unit/main.bin" want="$work/$main"
    if [[ " $* " == *" $board "* ]]; then
      cmp -s "$want" "$got" || fail "$unit: board $board's image differs or is missing"
    else
      [[ ! -e $got ]] || fail "$unit: board $board was programmed"
    fi
  done
}

# unit_field UNIT JQ: what JQ makes of the unit's JSON line in the current run.
unit_field() {
  jq -r --arg unit "$1" "select(.event == \"unit\" and .name == \$unit) | $2" "$work/$current.out"
}
# report_field UNIT COLUMN: a field of the unit's row in the current run's CSV report, the
# column found by the header's name for it (quoted fields, which may hold commas, are none of
# the fields read here and are stood in for).
report_field() {
  local csv="$work/$current.csv"
  local column
  column=$(head -n 1 "$csv" | tr -d '\r' | tr ',' '\n' | grep -nx "$2" | cut -d: -f1)
  [[ -n $column ]] || fail "report: no column $2"
  grep "^$1," "$csv" | tr -d '\r' | sed -E 's/"[^"]*"/q/g' | cut -d, -f"$column"
}

# (a) Every device good.
devices
current=good
run good
[[ $status -eq 0 ]] || fail "all good: exit $status"
for ((i = 1; i <= count; i++)); do
  same_images "unit$i" 1 2 3 4 main
  [[ $(unit_field "unit$i" .outcome) == done ]] || fail "unit$i not done"
  [[ $(unit_field "unit$i" .mac) == "$(fleet_mac "$i")" ]] || fail "unit$i: mac"
  [[ $(unit_field "unit$i" .device_ip) == "$(fleet_ip "$i")" ]] || fail "unit$i: device_ip"
  [[ $(unit_field "unit$i" '[.boards[].result] | map(tostring) | join(" ")') == "0 0 0 0 0" ]] ||
    fail "unit$i: board results"
  [[ $(report_field "unit$i" outcome) == done ]] || fail "report: unit$i not done"
done
want_sha() { sha256sum "$work/$1" | cut -d' ' -f1; }
[[ $(unit_field unit1 .main_sha256) == "$(want_sha main.bin)" ]] || fail "unit1: main_sha256"
[[ $(unit_field unit1 .channel_sha256) == "$(want_sha chan.bin)" ]] || fail "unit1: channel_sha256"
[[ $(unit_field unit8 .main_sha256) == "$(want_sha main8.bin)" ]] || fail "unit8: main_sha256"
[[ $(unit_field unit8 .channel_sha256) == "$(want_sha chan8.bin)" ]] ||
  fail "unit8: channel_sha256"
[[ $(jq -c 'select(.event == "unit")' "$work/good.out" | wc -l) -eq $count ]] ||
  fail "not one unit line per device"
jq -e 'select(.event == "result") | .command == "fleet" and .units == 8 and .done == 8 and
  .failed == 0 and .not_finished == 0 and .ok == true and .exit == 0' "$work/good.out" \
  >/dev/null || fail "all good: result line"
[[ $(wc -l <"$work/good.csv") -eq $((count + 1)) ]] || fail "report: not a row per device"

# (b) unit3 refuses channel board 3 (board index 2) at its start command with error byte 3;
# unit5 takes the BOOTP reply and then says nothing.
devices "3:--refuse 2:start:3" "5:--silent-after-bootp"
current=faults
run faults
[[ $status -eq 1 ]] || fail "with two faulty devices: exit $status, not 1"
for i in 1 2 4 6 7 8; do
  same_images "unit$i" 1 2 3 4 main
  [[ $(unit_field "unit$i" .outcome) == done ]] || fail "unit$i not done"
  [[ $(report_field "unit$i" outcome) == done ]] || fail "report: unit$i not done"
done
# The program goes on past a refused channel board: unit3's other boards are programmed.
same_images unit3 1 2 4 main
[[ $(unit_field unit3 .outcome) == failed ]] || fail "unit3 not failed"
[[ $(unit_field unit3 .reason) == "channel board 3:"* ]] || fail "unit3: the reason names no board"
[[ $(unit_field unit3 '[.boards[].result] | map(tostring) | join(" ")') == "0 0 1 0 0" ]] ||
  fail "unit3: channel 3 not refused at its start (1)"
[[ $(unit_field unit3 '.boards[2].board') == "channel 3" ]] || fail "unit3: board names"
same_images unit5 1 2 3 4
[[ $(unit_field unit5 .outcome) == failed ]] || fail "unit5 not failed"
[[ $(unit_field unit5 .reason) == "main board:"* ]] || fail "unit5: the reason names no board"
[[ $(unit_field unit5 '[.boards[].result] | map(tostring) | join(" ")') == "0 0 0 0 6" ]] ||
  fail "unit5: the main board not given up as silent (6)"
jq -e 'select(.event == "result") | .done == 6 and .failed == 2 and .not_finished == 0 and
  .ok == false and .exit == 1' "$work/faults.out" >/dev/null || fail "with faults: result line"
[[ $(report_field unit3 outcome) == failed ]] || fail "report: unit3 not failed"
[[ $(report_field unit3 reason) == "$(unit_field unit3 .reason)" ]] || fail "report: unit3's reason"
[[ $(report_field unit3 channel3) == 1 ]] || fail "report: unit3's channel3"
[[ $(report_field unit3 main) == 0 ]] || fail "report: unit3's main"
[[ $(report_field unit5 outcome) == failed ]] || fail "report: unit5 not failed"
[[ $(report_field unit5 reason) == "$(unit_field unit5 .reason)" ]] || fail "report: unit5's reason"
[[ $(report_field unit5 main) == 6 ]] || fail "report: unit5's main"
[[ $(report_field unit5 channel4) == 0 ]] || fail "report: unit5's channel4"
echo PASS
