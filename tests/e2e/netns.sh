# Two network namespaces joined by a veth pair: the host side (192.168.1.1/24) and the device
# side (192.168.1.200/24), so the programs talk over a real link with real broadcasts.
# Source this file; it defines HOST_NS, DEVICE_NS, in_host, in_device and netns_down, and what
# every end-to-end test shares: fail, skip and show, start_sim and stop_sim, wait_for_line, and
# the start of a test in namespaces (netns_test_begin).

SKIP=77
# skip REASON: the test cannot run on this machine; CTest counts it as skipped.
skip() { echo "SKIP: $*"; exit "$SKIP"; }

netns_require() {
  if [[ $(id -u) -ne 0 ]]; then
    skip "network namespaces need root (CI runs as root)"
  fi
  if ! command -v ip >/dev/null; then
    skip "the ip command (iproute2) is missing"
  fi
}

netns_up() {
  local tag="vx$$"
  HOST_NS="${tag}h"
  DEVICE_NS="${tag}d"
  trap netns_down EXIT
  if ! ip netns add "$HOST_NS" 2>/dev/null; then
    skip "this machine does not allow network namespaces"
  fi
  ip netns add "$DEVICE_NS"
  ip link add "${tag}a" type veth peer name "${tag}b"
  ip link set "${tag}a" netns "$HOST_NS"
  ip link set "${tag}b" netns "$DEVICE_NS"
  ip -n "$HOST_NS" addr add 192.168.1.1/24 broadcast 192.168.1.255 dev "${tag}a"
  ip -n "$DEVICE_NS" addr add 192.168.1.200/24 broadcast 192.168.1.255 dev "${tag}b"
  for ns in "$HOST_NS" "$DEVICE_NS"; do
    ip -n "$ns" link set lo up
  done
  ip -n "$HOST_NS" link set "${tag}a" up
  ip -n "$DEVICE_NS" link set "${tag}b" up
}

netns_down() {
  local pids
  for ns in "${HOST_NS:-}" "${DEVICE_NS:-}"; do
    [[ -n "$ns" ]] || continue
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    [[ -n "$pids" ]] && kill $pids 2>/dev/null
    ip netns del "$ns" 2>/dev/null || true
  done
}

in_host() { ip netns exec "$HOST_NS" "$@"; }
in_device() { ip netns exec "$DEVICE_NS" "$@"; }
# Background processes: start them with "ip netns exec" directly, so $! is the program itself.

# Waits until a log file holds a line, at most $3 seconds (default 10).
wait_for_line() {
  local file=$1 pattern=$2 limit=${3:-10} waited=0
  until grep -q -- "$pattern" "$file" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    if (( waited > limit * 10 )); then
      echo "timed out waiting for '$pattern' in $file"; cat "$file"; return 1
    fi
  done
}

# The start of every namespace test: both namespaces up and a scratch folder $work, all removed
# when the script exits; steps queued with at_exit run before that, the latest first.
cleanups=()
at_exit() { cleanups=("$1" "${cleanups[@]}"); }
run_cleanups() { for step in "${cleanups[@]}"; do eval "$step" || true; done; }
netns_test_begin() {
  netns_require
  netns_up
  work=$(mktemp -d)
  cleanups=('netns_down' 'rm -rf "$work"')
  trap run_cleanups EXIT
}

# show FILE...: each file after a line naming it; a missing one shows nothing.
show() { for file in "$@"; do echo "--- $file"; cat "$file" 2>/dev/null || true; done; }

# fail MESSAGE: the test fails, saying MESSAGE, then fail_show tells what led there. By default
# that is every file of the scratch folder $work matching a pattern of FAIL_SHOW (its logs and
# outputs); a test sets FAIL_SHOW to patterns of its own (none: the message alone), or defines a
# fail_show of its own.
FAIL_SHOW=('*.log' '*.out')
fail_show() {
  local pattern file
  [[ -n ${work:-} ]] || return 0
  for pattern in "${FAIL_SHOW[@]}"; do
    for file in "$work"/$pattern; do
      if [[ -e $file ]]; then show "$file"; fi
    done
  done
}
fail() {
  echo "FAIL: $*"
  fail_show || true
  exit 1
}

# start_sim [OPTIONS...]: the simulated device in the device namespace, at $sim_ip (192.168.1.200
# unless set; another address must be added to the device's end first) with the
# MAC $sim_mac (12-34-56-78-9A-BC, the one the tests type, unless set), OPTIONS added to its
# command line. The images it receives go to $work/received, made empty first, and what it sees
# to $work/sim.log; $sim is its process, ready when this returns. It is $bin/vexa-sim, or the
# program $vexa_sim names.
start_sim() {
  rm -rf "$work/received"
  mkdir "$work/received"
  ip netns exec "$DEVICE_NS" "${vexa_sim:-$bin/vexa-sim}" --device-ip "${sim_ip:-192.168.1.200}" \
    --mac "${sim_mac:-12-34-56-78-9A-BC}" --out "$work/received" "$@" 2>"$work/sim.log" &
  sim=$!
  wait_for_line "$work/sim.log" "ready"
}

# stop_sim: ends the simulator start_sim started (which must still run); how it ended does not
# count.
stop_sim() {
  kill "$sim"
  wait "$sim" || true
}
