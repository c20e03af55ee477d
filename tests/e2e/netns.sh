# Two network namespaces joined by a veth pair: the host side (192.168.1.1/24) and the device
# side (192.168.1.200/24), so the programs talk over a real link with real broadcasts.
# Source this file; it defines HOST_NS, DEVICE_NS, in_host, in_device and netns_down.

SKIP=77

netns_require() {
  if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: network namespaces need root (CI runs as root)"; exit $SKIP
  fi
  if ! command -v ip >/dev/null; then
    echo "SKIP: the ip command (iproute2) is missing"; exit $SKIP
  fi
}

netns_up() {
  local tag="vx$$"
  HOST_NS="${tag}h"
  DEVICE_NS="${tag}d"
  trap netns_down EXIT
  if ! ip netns add "$HOST_NS" 2>/dev/null; then
    echo "SKIP: this machine does not allow network namespaces"; exit $SKIP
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
