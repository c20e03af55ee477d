#!/usr/bin/env bash
# The Ansible role of deploy/ansible run over real SSH, as a company with two sites would run
# it. Five network namespaces, none with a link to the machine's own:
#
#   controller (ansible-playbook) --veth-- station-a (sshd; bridge 192.168.1.1) -- devices-a
#              198.51.100.1/30     198.51.100.2/30                             (a1 a2 a3)
#              198.51.100.5/30 --veth-- station-b (sshd; bridge 192.168.1.1) -- devices-b
#                                  198.51.100.6/30                             (b1 b2 b3)
#              198.51.100.9/30 --veth-- (a namespace with no address)
#
# Each station runs its own sshd (its own host key, which the controller knows beforehand; root
# by a key made for the test). Each devices namespace holds three simulated devices played by
# one vexa-sim --devices process reading the station's devices file; b2 refuses channel board 3's
# start command. A third station, station-c, is 198.51.100.10: on the controller's own network,
# but no namespace holds it, so nothing answers there. The role gets
# this build's .deb, packed here with CPack.
#  (a) an image that is missing stops every station before anything reaches them; with no
#      package given, none is installed and each station stops alone, saying why;
#  (b) the play installs the package, both stations update, the five good devices' images arrive
#      intact (SHA-256), b2 is named in the summary with the reason its record gives, both
#      reports come home, station-c is named unreachable, and station-a alone ends ok;
#  (c) a second run: the reports at home keep the first run's rows and add the second's.
# All stations share this machine's file system, so the package lands in it: the test takes the
# package test's lock, skips when vexa-update is already installed, and purges it at the end.
# Usage: ansible_fleet_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
playbook=$(cd "$here/../../deploy/ansible" && pwd)/fleet.yml
source "$here/../e2e/netns.sh"
started=$SECONDS

current=""
# On a failure, what the play in hand printed and what its devices logged come with it.
fail_show() {
  [[ -n $current ]] || return 0
  show "$work/$current.out" "$work"/sim-*.log "$work"/reports/*.csv
  find "$work/received" -type f 2>/dev/null | sort
}

[[ $(id -u) -eq 0 ]] || skip "installing a package and starting sshd need root (CI runs as root)"
for tool in ansible-playbook ssh ssh-keygen /usr/sbin/sshd cpack dpkg-deb flock timeout \
  sha256sum ip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

# One package test on the machine at a time, whichever build folder it runs from.
exec 9>"${TMPDIR:-/tmp}/vexa-package-test.lock"
flock -w 600 9 || fail "another package test held the lock for 10 minutes"
status=$(dpkg-query -W -f='${db:Status-Abbrev}' vexa-update 2>/dev/null || true)
if [[ -n $status && ${status:1:1} != n ]]; then
  skip "vexa-update is already on this machine ($status); the test installs and purges its own"
fi

work=$(mktemp -d)
cleanups=('rm -rf "$work"')
trap run_cleanups EXIT
at_exit 'dpkg --purge vexa-update >/dev/null 2>&1'

# --- The package and the release -------------------------------------------------------------
timeout 300 cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" \
  -D CPACK_OUTPUT_FILE_PREFIX="$work/dist" >"$work/cpack.log" 2>&1 ||
  { show "$work/cpack.log"; fail "cpack"; }
deb=$(echo "$work"/dist/vexa-update_*.deb)
[[ -f $deb ]] || { ls -l "$work/dist"; fail "cpack made no vexa-update"; }
version=$(dpkg-deb -f "$deb" Version)
mkdir "$work/release"
head -c 120000 /dev/urandom >"$work/release/VEXAmain_test.bin"
head -c 5000 /dev/urandom >"$work/release/VEXAchan_test.bin"

# --- The namespaces ----------------------------------------------------------------------------
tag="va$$"
controller="${tag}c"
stations=(station-a station-b)
declare -A station_ns devices_ns uplink
station_ns=([station-a]="${tag}s1" [station-b]="${tag}s2")
devices_ns=([station-a]="${tag}d1" [station-b]="${tag}d2")
uplink=([station-a]=198.51.100.2 [station-b]=198.51.100.6)
nobody_ns="${tag}n"
namespaces=("$controller" "${station_ns[@]}" "${devices_ns[@]}" "$nobody_ns")
namespaces_down() {
  local ns pids
  for ns in "${namespaces[@]}"; do
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    [[ -n "$pids" ]] && kill $pids 2>/dev/null
  done
  sleep 0.2
  for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
}
at_exit namespaces_down
ip netns add "$controller" 2>/dev/null || skip "this machine does not allow network namespaces"
ip -n "$controller" link set lo up
index=0
for station in "${stations[@]}"; do
  index=$((index + 1))
  s=${station_ns[$station]} d=${devices_ns[$station]}
  ip netns add "$s"
  ip netns add "$d"
  ip -n "$s" link set lo up
  ip -n "$d" link set lo up
  # The station's uplink to the controller: a /30 of the documentation block.
  ip link add "${tag}u$index" type veth peer name "${tag}v$index"
  ip link set "${tag}u$index" netns "$controller"
  ip link set "${tag}v$index" netns "$s"
  ip -n "$controller" addr add "198.51.100.$((4 * index - 3))/30" dev "${tag}u$index"
  ip -n "$controller" link set "${tag}u$index" up
  ip -n "$s" addr add "${uplink[$station]}/30" dev "${tag}v$index"
  ip -n "$s" link set "${tag}v$index" up
  # The site's devices' network: a bridge holding the station's address, and the devices'
  # namespace on one of its ports.
  ip -n "$s" link add br0 type bridge
  ip -n "$s" addr add 192.168.1.1/24 broadcast 192.168.1.255 dev br0
  ip -n "$s" link set br0 up
  ip link add "${tag}p$index" type veth peer name "${tag}q$index"
  ip link set "${tag}p$index" netns "$s"
  ip link set "${tag}q$index" netns "$d"
  ip -n "$s" link set "${tag}p$index" master br0 up
  ip -n "$d" link set "${tag}q$index" name eth0
  for unit in 1 2 3; do
    ip -n "$d" addr add "192.168.1.$((10 + unit))/24" broadcast 192.168.1.255 dev eth0
  done
  ip -n "$d" link set eth0 up
done
# station-c's link: up at both ends, but the far end holds no address, so the controller's
# questions for 198.51.100.10 go unanswered.
ip netns add "$nobody_ns"
ip -n "$nobody_ns" link set lo up
ip link add "${tag}u3" type veth peer name "${tag}v3"
ip link set "${tag}u3" netns "$controller"
ip link set "${tag}v3" netns "$nobody_ns"
ip -n "$controller" addr add 198.51.100.9/30 dev "${tag}u3"
ip -n "$controller" link set "${tag}u3" up
ip -n "$nobody_ns" link set "${tag}v3" up

# --- The stations' sshd --------------------------------------------------------------------------
ssh_dir=$work/ssh
mkdir -m 700 "$ssh_dir"
ssh-keygen -q -t ed25519 -N "" -C vexa-ansible-test -f "$ssh_dir/id_ed25519"
cp "$ssh_dir/id_ed25519.pub" "$ssh_dir/authorized_keys"
# sshd's privilege separation folder, which its service would make at boot.
if [[ ! -d /run/sshd ]]; then
  mkdir -m 755 /run/sshd
  at_exit 'rmdir /run/sshd 2>/dev/null'
fi
: >"$ssh_dir/known_hosts"
for station in "${stations[@]}"; do
  ssh-keygen -q -t ed25519 -N "" -f "$ssh_dir/host-$station"
  echo "${uplink[$station]} $(cat "$ssh_dir/host-$station.pub")" >>"$ssh_dir/known_hosts"
  # SHLVL=1: bash, started by sshd for each command, then takes itself for a nested shell and
  # leaves out the machine's ~/.bashrc, whose set-up would cost every task of the play seconds.
  cat >"$ssh_dir/sshd-$station.conf" <<EOF
SetEnv SHLVL=1
ListenAddress ${uplink[$station]}:22
HostKey $ssh_dir/host-$station
PidFile $ssh_dir/sshd-$station.pid
AuthorizedKeysFile $ssh_dir/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
  ip netns exec "${station_ns[$station]}" /usr/sbin/sshd -D -e -f "$ssh_dir/sshd-$station.conf" \
    2>"$work/sshd-$station.log" &
done
for station in "${stations[@]}"; do
  wait_for_line "$work/sshd-$station.log" "Server listening on ${uplink[$station]} port 22" ||
    fail "$station's sshd did not start"
done

# --- The sites' devices ------------------------------------------------------------------------
# station-a: a1..a3, station-b: b1..b3. The station's devices file is the site's; its
# simulator's copy adds the faults column, b2 refusing channel board 3 (index 2) at its start.
for station in "${stations[@]}"; do
  mkdir -p "$work/$station"
  letter=${station#station-}
  echo "name,mac,device_ip" >"$work/$station/devices.csv"
  echo "name,mac,device_ip,faults" >"$work/sim-$station.csv"
  for unit in 1 2 3; do
    row=$(printf '%s%d,02-00-00-00-0%s-%02X,192.168.1.%d' "$letter" "$unit" \
      "$([[ $letter == a ]] && echo 1 || echo 2)" "$unit" $((10 + unit)))
    faults=""
    [[ $station == station-b && $unit == 2 ]] && faults="--refuse 2:start:3"
    echo "$row" >>"$work/$station/devices.csv"
    echo "$row,$faults" >>"$work/sim-$station.csv"
  done
done
sims=()
sims_start() {
  local station
  for station in "${stations[@]}"; do
    rm -rf "$work/received/$station"
    mkdir -p "$work/received/$station"
    ip netns exec "${devices_ns[$station]}" "$build/bin/vexa-sim" \
      --devices "$work/sim-$station.csv" --out "$work/received/$station" \
      2>"$work/sim-$station.log" &
    sims+=($!)
  done
  for station in "${stations[@]}"; do
    wait_for_line "$work/sim-$station.log" "vexa-sim: ready" || fail "$station's devices"
  done
}
sims_stop() {
  local pid
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sims[@]}"; do wait "$pid" 2>/dev/null || true; done
  sims=()
}

# --- The controller ----------------------------------------------------------------------------
# station-c: an address nothing answers at. Unreachable, it must fail alone.
cat >"$work/stations.yml" <<EOF
stations:
  hosts:
    station-a:
      ansible_host: ${uplink[station-a]}
      vexa_fleet_devices: $work/station-a/devices.csv
      vexa_fleet_work_dir: $work/station-a/files
    station-b:
      ansible_host: ${uplink[station-b]}
      vexa_fleet_devices: $work/station-b/devices.csv
      vexa_fleet_work_dir: $work/station-b/files
    station-c:
      ansible_host: 198.51.100.10
      vexa_fleet_work_dir: $work/station-c/files
  vars:
    ansible_user: root
    ansible_python_interpreter: /usr/bin/python3
    ansible_ssh_private_key_file: $ssh_dir/id_ed25519
    ansible_ssh_common_args: >-
      -F /dev/null -o UserKnownHostsFile=$ssh_dir/known_hosts -o GlobalKnownHostsFile=/dev/null
      -o StrictHostKeyChecking=yes -o BatchMode=yes -o ConnectTimeout=10
EOF
cat >"$work/release.yml" <<EOF
vexa_fleet_main_image: $work/release/VEXAmain_test.bin
vexa_fleet_channel_image: $work/release/VEXAchan_test.bin
vexa_fleet_package: $deb
vexa_fleet_report_dir: $work/reports
vexa_fleet_boot_timeout: 3
vexa_fleet_run_timeout: 120
EOF
mkdir "$work/home" "$work/ansible-local" "$work/ansible-remote"
: >"$work/ansible.cfg"
# play NAME [ARGS...]: the playbook from the controller's namespace, its output in NAME.out and
# its exit status in $played. Ansible's own files stay in the scratch folder.
play() {
  local name=$1
  shift
  played=0
  (cd "$work" && timeout 300 ip netns exec "$controller" env HOME="$work/home" \
    ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_LOCAL_TEMP="$work/ansible-local" \
    ANSIBLE_REMOTE_TEMP="$work/ansible-remote" ANSIBLE_LOG_PATH="$work/$name.log" \
    ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PIPELINING=1 \
    ANSIBLE_SSH_ARGS="-o ControlMaster=auto -o ControlPersist=30s" \
    ansible-playbook -i "$work/stations.yml" -e "@$work/release.yml" "$@" "$playbook") \
    >"$work/$name.out" 2>&1 || played=$?
}
# recap HOST: the host's line of the play's recap.
recap() { grep -E "^$1 +: ok=" "$work/$current.out" || true; }

# --- (a) What stops a station before anything reaches its devices -------------------------------
# A missing image: every station, before any of them is reached.
echo "== a missing image ($((SECONDS - started)) s in)"
current=missing
play missing -e vexa_fleet_main_image="$work/release/VEXAmain_gone.bin"
[[ $played -ne 0 ]] || fail "the play went through without an image"
grep -q "VEXAmain_gone.bin: no such file" "$work/missing.out" || fail "no missing image named"
for station in "${stations[@]}" station-c; do
  [[ $(recap "$station") == *" failed=1 "* ]] || fail "$station went on: $(recap "$station")"
  [[ ! -e $work/$station/files ]] || fail "$station got its work folder without an image"
done
[[ $(dpkg-query -W -f='${db:Status-Abbrev}' vexa-update 2>/dev/null || true) != ii* ]] ||
  fail "the package was installed without an image"

# No package given, and none on the stations (unless this machine has a vexa-update-cli of its
# own in the path sshd gives, e.g. installed from a build under /usr/local).
if ! PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin command -v vexa-update-cli \
  >/dev/null; then
  echo "== no package ($((SECONDS - started)) s in)"
  current=no-package
  play no-package -e vexa_fleet_package=
  for station in "${stations[@]}"; do
    [[ $(recap "$station") == *" failed=1 "* ]] || fail "$station went on: $(recap "$station")"
    grep -q "$station has no working vexa-update-cli" "$work/no-package.out" ||
      fail "$station: no missing program named"
    [[ -z $(ls -A "$work/$station/files/images") ]] || fail "$station got images without a program"
  done
  grep -q "station-c: needs a visit: stopped at The station answers: unreachable" \
    "$work/no-package.out" || fail "station-c: not told unreachable"
fi

# --- (b) The first run ---------------------------------------------------------------------------
# What ssh (and Ansible before it) says of a station it cannot reach, whether a route leads
# there or not, and whether the connection failed at once or a shared connection broke.
cannot_reach="No route to host|Network is unreachable|Connection timed out|Connection refused"
cannot_reach+="|Data could not be sent to remote host|Broken pipe"
# same_images STATION UNIT: the unit received the release's images, SHA-256 for SHA-256.
sha() { sha256sum "$1" | cut -d ' ' -f 1; }
same_images() {
  local got=$work/received/$1/$2 board
  for board in 1 2 3 4; do
    [[ -f $got/channel$board.bin && $(sha "$got/channel$board.bin") == "$channel_sha" ]] ||
      fail "$2 at $1: channel board $board's image differs or is missing"
  done
  [[ -f $got/main.bin && $(sha "$got/main.bin") == "$main_sha" ]] ||
    fail "$2 at $1: the main board's image differs or is missing"
}
main_sha=$(sha "$work/release/VEXAmain_test.bin")
channel_sha=$(sha "$work/release/VEXAchan_test.bin")
# csv_rows STATION: the data rows of the station's report at home.
csv_rows() { tail -n +2 "$work/reports/$1.csv" | grep -c . || true; }

check_run() {
  # ansible-playbook exits 2 when a host failed: station-b and station-c, marked for a visit.
  [[ $played -eq 2 ]] || fail "the play exited $played"
  [[ $(recap station-a) == *" failed=0 "* && $(recap station-a) == *" unreachable=0 "* ]] ||
    fail "station-a: $(recap station-a)"
  [[ $(recap station-b) == *" failed=1 "* ]] || fail "station-b: $(recap station-b)"
  # Nothing answers at the third station's address: it fails alone, saying so.
  [[ $(recap station-c) == *" failed=1 "* ]] || fail "station-c: $(recap station-c)"
  for unit in a1 a2 a3; do same_images station-a "$unit"; done
  for unit in b1 b3; do same_images station-b "$unit"; done
  grep -q "station-a: 3 of 3 devices updated, 0 failed, 0 not finished" "$work/$current.out" ||
    fail "no summary for station-a"
  grep -q "station-b: 2 of 3 devices updated, 1 failed, 0 not finished" "$work/$current.out" ||
    fail "no summary for station-b"
  # The reason the summary gives b2 is the one its record gives, naming the refused board.
  reason=$(python3 -c 'import csv, sys
print([row["reason"] for row in csv.DictReader(open(sys.argv[1])) if row["name"] == "b2"][-1])' \
    "$work/reports/station-b.csv")
  [[ $reason == "channel board 3:"* ]] || fail "b2's reason"
  grep -qF "\"failed: b2: $reason\"" "$work/$current.out" ||
    fail "the summary does not name b2 with its reason"
  grep -qF "station-b: needs a visit: b2: $reason" "$work/$current.out" ||
    fail "the fleet's summary does not send anyone to station-b"
  grep -qE "station-c: needs a visit: stopped at The station answers: unreachable: .*($cannot_reach)" \
    "$work/$current.out" ||
    fail "the fleet's summary does not send anyone to station-c"
  grep -qF "station-a: all 3 devices updated" "$work/$current.out" ||
    fail "the fleet's summary says nothing of station-a"
}

echo "== first run ($((SECONDS - started)) s in)"
current=first
sims_start
play first
sims_stop
check_run
status=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' vexa-update 2>/dev/null || true)
[[ $status == "ii  $version" ]] || fail "vexa-update $version is not installed: $status"
[[ $(/usr/bin/vexa-update-cli --version) == "vexa-update-cli $version" ]] ||
  fail "the installed vexa-update-cli says $(/usr/bin/vexa-update-cli --version)"
for station in "${stations[@]}"; do
  [[ $(csv_rows "$station") -eq 3 ]] || fail "$station's report"
  cp "$work/reports/$station.csv" "$work/$station-first.csv"
done

# --- (c) The second run keeps the first run's rows ------------------------------------------------
echo "== second run ($((SECONDS - started)) s in)"
current=second
sims_start
play second
sims_stop
check_run
for station in "${stations[@]}"; do
  [[ $(csv_rows "$station") -eq 6 ]] || fail "$station's report"
  cmp -s "$work/$station-first.csv" <(head -n 4 "$work/reports/$station.csv") ||
    fail "$station's report lost the first run's rows"
done
[[ $(grep -c '^b2,.*,failed,' "$work/reports/station-b.csv") -eq 2 ]] ||
  fail "station-b's report: b2 failed twice"

echo "== the play's summary (second run) ($((SECONDS - started)) s in)"
sed -n '/TASK \[vexa_fleet : Show the station.s devices\]/,$p' "$work/second.out"
echo "ansible fleet test took $((SECONDS - started)) s"
echo PASS
