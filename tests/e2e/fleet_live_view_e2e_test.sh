#!/usr/bin/env bash
# The fleet's live view on a small terminal: thirty units at once on a pseudo-terminal of 24 rows
# and 100 columns (script(1)), thirty simulated devices played by one vexa-sim --devices in one
# namespace behind the bridge of tests/e2e/fleet_netns.sh. What the program wrote is played back
# on a terminal of that size (vexa_terminal_replay), and a person would have seen:
#  - the block cut to the rows there are: its last line says "+N more running", and no redraw
#    takes more than 23 lines, the 24th row being the cursor's;
#  - each erase reaching every line it drew: no cursor-up ever stopped at the top row, where the
#    lines it meant to reach would have scrolled away;
#  - at the end, in the scroll-back and on the screen, each unit's start and end once and the
#    result, and nothing else: no bar, "more running" line or piece of one left over from any of
#    the redraws.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
replay="$bin/vexa_terminal_replay"
source "$(dirname "$0")/netns.sh"
source "$(dirname "$0")/fleet_netns.sh"
netns_require
command -v script >/dev/null || skip "script (bsdutils) is missing"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
trap run_cleanups EXIT
count=30 rows=24 columns=100
# Every device in one namespace, so one simulator process plays them all.
FLEET_PER_NAMESPACE=$count
fleet_up $count
at_exit fleet_sims_stop

FAIL_SHOW=('*.log' '*.txt' screen.text)

# The smallest images the command takes, so thirty units end in seconds.
head -c 512 /dev/urandom >"$work/chan.bin"
head -c 100000 /dev/urandom >"$work/main.bin"
# Without the simulator's faults column, which the fleet would warn about: every line the run
# leaves on the terminal is then a unit's start or end or the result.
fleet_devices_file "$work/devices.faults.csv" $count
cut -d, -f1-3 "$work/devices.faults.csv" >"$work/devices.csv"
mkdir "$work/received"
fleet_sims_start "$work/devices.csv" "$work/received" "$work/sim"

# The run on a terminal of its own size; TERM names one that takes the view's sequences.
run=$(printf 'stty rows %d cols %d; exec %q fleet --devices devices.csv --main main.bin ' \
  $rows $columns "$cli")
run+="--channel chan.bin --local-ip 192.168.1.1 --jobs $count --boot-timeout 5"
status=0
(cd "$work" && TERM=xterm timeout 120 ip netns exec "$FLEET_HOST_NS" \
  script --quiet --return --command "$run" /dev/null </dev/null >"$work/screen.raw" \
  2>"$work/script.log") || status=$?
fleet_sims_stop
[[ $status -eq 0 ]] || fail "the fleet under a pseudo-terminal: exit $status"

"$replay" $rows $columns "$work/screen.raw" "$work/screen.text" >"$work/replay.txt" ||
  fail "the capture cannot be played back"
figure() { sed -n "s/^$1 //p" "$work/replay.txt"; }
grep -q "more running" "$work/screen.raw" || fail "the block never said how many more run"
[[ $(figure tallest_erase) -eq $((rows - 1)) ]] ||
  fail "the tallest block took $(figure tallest_erase) lines, not the $((rows - 1)) there are"
[[ $(figure past_top) -eq 0 ]] || fail "$(figure past_top) erased lines had scrolled away"
(($(figure erases) >= count)) || fail "the block was redrawn only $(figure erases) times"

text="$work/screen.text"
if grep -nvE '^(unit[0-9]+: (started \(|done after )|fleet: )' "$text"; then
  fail "lines left on the terminal that are neither a unit's start or end nor the result"
fi
[[ $(wc -l <"$text") -eq $((2 * count + 1)) ]] || fail "not two lines a unit and the result"
for ((i = 1; i <= count; i++)); do
  [[ $(grep -c "^unit$i: started (" "$text") -eq 1 ]] || fail "unit$i's start not shown once"
  [[ $(grep -c "^unit$i: done after " "$text") -eq 1 ]] || fail "unit$i's end not shown once"
done
[[ $(tail -n 1 "$text") == "fleet: $count of $count devices updated, 0 failed, 0 not finished" ]] ||
  fail "the last line is not the result"
echo PASS
