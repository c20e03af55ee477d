# A fleet's network in namespaces: the host (192.168.1.1/24) and one or more device namespaces,
# each joined by a veth pair to one bridge in a switch namespace, so triggers and BOOTP
# broadcasts cross a real bridge and reach every device namespace. Each device namespace holds
# up to four simulated devices (192.168.1.11 and up, MACs 02-00-00-00-01-01 and up) played by
# one vexa-sim --devices process.
# Source this file after netns.sh; it defines fleet_up, fleet_devices_file, fleet_sims_start,
# fleet_sims_stop, in_fleet_host, and queues its own clean-up with at_exit.

FLEET_PER_NAMESPACE=4

# fleet_up COUNT: the namespaces for COUNT devices.
fleet_up() {
  local count=$1 tag="vf$$" ns i
  FLEET_HOST_NS="${tag}h"
  FLEET_SWITCH_NS="${tag}s"
  FLEET_DEVICE_NS=()
  at_exit fleet_down
  if ! ip netns add "$FLEET_SWITCH_NS" 2>/dev/null; then
    skip "this machine does not allow network namespaces"
  fi
  ip -n "$FLEET_SWITCH_NS" link add br0 type bridge
  ip -n "$FLEET_SWITCH_NS" link set br0 up
  ip -n "$FLEET_SWITCH_NS" link set lo up
  # fleet_port NS NAME: a veth from namespace NS (its end called NAME there) into the bridge.
  fleet_port() {
    ip netns add "$1"
    ip link add "${tag}$2" type veth peer name "${tag}$2b"
    ip link set "${tag}$2" netns "$1"
    ip link set "${tag}$2b" netns "$FLEET_SWITCH_NS"
    ip -n "$FLEET_SWITCH_NS" link set "${tag}$2b" master br0 up
    ip -n "$1" link set lo up
    ip -n "$1" link set "${tag}$2" name eth0
    ip -n "$1" link set eth0 up
  }
  fleet_port "$FLEET_HOST_NS" h
  ip -n "$FLEET_HOST_NS" addr add 192.168.1.1/24 broadcast 192.168.1.255 dev eth0
  for ((i = 0; i * FLEET_PER_NAMESPACE < count; i++)); do
    ns="${tag}d$i"
    FLEET_DEVICE_NS+=("$ns")
    fleet_port "$ns" "d$i"
  done
  for ((i = 1; i <= count; i++)); do
    ns=${FLEET_DEVICE_NS[$(((i - 1) / FLEET_PER_NAMESPACE))]}
    ip -n "$ns" addr add "$(fleet_ip "$i")/24" broadcast 192.168.1.255 dev eth0
  done
}

fleet_down() {
  local ns pids
  for ns in "${FLEET_HOST_NS:-}" "${FLEET_DEVICE_NS[@]}" "${FLEET_SWITCH_NS:-}"; do
    [[ -n "$ns" ]] || continue
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    [[ -n "$pids" ]] && kill $pids 2>/dev/null
    ip netns del "$ns" 2>/dev/null || true
  done
}

fleet_ip() { echo "192.168.1.$((10 + $1))"; }
fleet_mac() { printf '02-00-00-00-01-%02X' "$1"; }

# fleet_devices_file FILE COUNT [FAULTS...]: the devices file, units unit1..unitCOUNT; FAULTS
# are "INDEX:OPTIONS" pairs for the simulator's faults column, e.g. "3:--refuse 2:start:3".
fleet_devices_file() {
  local file=$1 count=$2 i faults entry
  shift 2
  echo "name,mac,device_ip,faults" >"$file"
  for ((i = 1; i <= count; i++)); do
    faults=""
    for entry in "$@"; do [[ ${entry%%:*} == "$i" ]] && faults=${entry#*:}; done
    echo "unit$i,$(fleet_mac "$i"),$(fleet_ip "$i"),$faults" >>"$file"
  done
}

# fleet_sims_start FILE OUT LOG_PREFIX: one vexa-sim per device namespace, each playing its rows
# of FILE, images into OUT/<name>/; waits until every one is ready.
FLEET_SIMS=()
fleet_sims_start() {
  local file=$1 out=$2 log=$3 i first rows started=()
  rows=$(($(wc -l <"$file") - 1))
  for i in "${!FLEET_DEVICE_NS[@]}"; do
    ((i * FLEET_PER_NAMESPACE < rows)) || break
    started+=("$i")
    first=$((2 + i * FLEET_PER_NAMESPACE))
    { head -n 1 "$file"; tail -n +"$first" "$file" | head -n "$FLEET_PER_NAMESPACE"; } \
      >"$file.$i"
    ip netns exec "${FLEET_DEVICE_NS[$i]}" "$bin/vexa-sim" --devices "$file.$i" --out "$out" \
      2>"$log.$i.log" &
    FLEET_SIMS+=($!)
  done
  for i in "${started[@]}"; do wait_for_line "$log.$i.log" "vexa-sim: ready"; done
}

fleet_sims_stop() {
  local pid
  for pid in "${FLEET_SIMS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${FLEET_SIMS[@]}"; do wait "$pid" 2>/dev/null || true; done
  FLEET_SIMS=()
}

in_fleet_host() { ip netns exec "$FLEET_HOST_NS" "$@"; }
