#!/usr/bin/env bash
# vexa-update-cli fleet on a devices file as a spreadsheet saves it where the comma is the
# decimal point, and its --report kept across runs; three simulated devices behind the bridge of
# tests/e2e/fleet_netns.sh, played by one vexa-sim --devices reading the same file.
#  (a) The file: a UTF-8 BOM, CRLF line ends, semicolons, rows left blank (";;;" and as wide as
#      the widest), every line as wide as the widest (empty fields past the last column), a name
#      with a comma and one outside ASCII, and a column of notes whose header cell was left
#      blank. Both programs read it: every unit is updated with all five images (exit 0), and
#      the blank header cell is told once, as a warning, by each.
#  (b) The same fleet again with the same --report file: the first run's rows are kept as they
#      were, the second's follow, under the one header.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
source "$(dirname "$0")/fleet_netns.sh"
netns_require
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
trap run_cleanups EXIT
count=3
# One namespace for the three, so one simulator reads the whole file as it is.
FLEET_PER_NAMESPACE=8
fleet_up $count
at_exit fleet_sims_stop

FAIL_SHOW=('*.log' '*.out' report.csv)

head -c 512 /dev/urandom >"$work/chan.bin"
head -c 100000 /dev/urandom >"$work/main.bin"
names=("Prüfstand 1" "Halle 2, Platz 3" "unit3")
{
  printf '\xEF\xBB\xBFname;mac;;device_ip;;\r\n'
  printf ';;;\r\n'
  printf '%s;%s;neu;%s;;\r\n' "${names[0]}" "$(fleet_mac 1)" "$(fleet_ip 1)"
  printf ';;;;;\r\n'
  printf '%s;%s;;%s;;\r\n' "${names[1]}" "$(fleet_mac 2)" "$(fleet_ip 2)"
  printf '%s;%s;Tausch 03/24;%s;;\r\n' "${names[2]}" "$(fleet_mac 3)" "$(fleet_ip 3)"
  printf ';;;;;\r\n'
} >"$work/devices.csv"
warning="devices.csv line 1: the header leaves column 3 unnamed: its fields are passed over"

# run NAME: the fleet with plain output, its exit status in $status.
run() {
  rm -rf "$work/received"; mkdir "$work/received"
  fleet_sims_start "$work/devices.csv" "$work/received" "$work/$1-sim"
  status=0
  (cd "$work" && timeout 120 ip netns exec "$FLEET_HOST_NS" "$cli" fleet \
    --devices devices.csv --main main.bin --channel chan.bin --local-ip 192.168.1.1 \
    --jobs $count --boot-timeout 3 --report report.csv) >"$work/$1.out" 2>"$work/$1.log" ||
    status=$?
  fleet_sims_stop
}

# (a) Every unit of the spreadsheet's file updated.
run first
[[ $status -eq 0 ]] || fail "first run: exit $status"
for name in "${names[@]}"; do
  for board in channel1 channel2 channel3 channel4; do
    cmp -s "$work/chan.bin" "$work/received/$name/$board.bin" || fail "$name: $board differs"
  done
  cmp -s "$work/main.bin" "$work/received/$name/main.bin" || fail "$name: main differs"
  [[ $(grep -cF "$name: done after " "$work/first.out") -eq 1 ]] || fail "$name not done"
done
grep -qx "fleet: 3 of 3 devices updated, 0 failed, 0 not finished" "$work/first.out" ||
  fail "first run: result line"
[[ $(grep -c unnamed "$work/first.out") -eq 1 ]] || fail "the blank header cell not told once"
grep -qE "^warn +devices file: $warning$" "$work/first.out" || fail "the warning's words"
[[ $(grep -c unnamed "$work/first-sim.0.log") -eq 1 ]] ||
  fail "the simulator did not tell the blank header cell once"
cp "$work/report.csv" "$work/first-report.csv"
[[ $(wc -l <"$work/report.csv") -eq $((count + 1)) ]] || fail "first report: not a row a unit"

# (b) The second run's rows after the first's.
run second
[[ $status -eq 0 ]] || fail "second run: exit $status"
report="$work/report.csv"
cmp -s -n "$(wc -c <"$work/first-report.csv")" "$work/first-report.csv" "$report" ||
  fail "the first run's rows were not kept as they were"
[[ $(wc -l <"$report") -eq $((2 * count + 1)) ]] || fail "not the header and both runs' rows"
[[ $(grep -c '^name,mac,device_ip,outcome,' "$report") -eq 1 ]] || fail "not one header"
head -n 1 "$report" | grep -q '^name,mac,device_ip,outcome,' || fail "the header is not first"
for i in 1 2 3; do
  [[ $(grep -c ",$(fleet_mac "$i"),$(fleet_ip "$i"),done," "$report") -eq 2 ]] ||
    fail "unit $i: not a done row from each run"
done
echo PASS
