#!/usr/bin/env bash
# A server address that drops every packet (a firewall, a machine switched off behind a
# router): each program's start-up attach gives up in about 20 s and ends in "Not Connected
# to DB", the console's one attach within 25 s, the monitor's two within twice that; not the
# two minutes and more of the system's own TCP connect.
# The address is in two network namespaces of the test's own, joined by a veth pair; the far
# one drops what comes in (nft). Nothing goes past them. Needs root.
# Commands enter a namespace by nsenter --net, not "ip netns exec": that one also makes a
# mount namespace, which a chroot (the test matrix's release root) cannot give it.
# Usage: dropped_address_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
probe=$build/tests/reliability/startup_probe
fail() {
  echo "dropped_address: FAIL: $*" >&2
  exit 1
}
log() { echo "dropped_address: $*" >&2; }
if (($(id -u) != 0)); then
  echo "dropped_address: skipped: network namespaces need root" >&2
  exit 77
fi
command -v nft >/dev/null || fail "nft is missing (scripts/install-deps.sh installs it)"

client=corvane-drop-$$-client
far=corvane-drop-$$-far
cleanup() { ip netns del "$client" 2>/dev/null || true; ip netns del "$far" 2>/dev/null || true; }
trap cleanup EXIT
in_ns() {
  local ns=$1
  shift
  nsenter --net="/run/netns/$ns" -- "$@"
}
# A container may forbid new network namespaces altogether.
if ! ip netns add "$client" 2>"$build/dropped-address-netns.err" ||
  ! in_ns "$client" true 2>>"$build/dropped-address-netns.err"; then
  echo "dropped_address: skipped: no network namespace can be made here: $(cat "$build/dropped-address-netns.err")" >&2
  exit 77
fi
ip netns add "$far"
in_ns "$client" ip link add drop0 type veth peer name drop1 netns "$far"
in_ns "$client" ip addr add 10.231.0.1/30 dev drop0
in_ns "$far" ip addr add 10.231.0.2/30 dev drop1
in_ns "$client" ip link set lo up
in_ns "$client" ip link set drop0 up
in_ns "$far" ip link set drop1 up
in_ns "$far" nft -f - <<'NFT'
table inet drop_all {
  chain input { type filter hook input priority 0; policy drop; }
}
NFT
# The address answers nothing: a plain TCP connect is still waiting after 3 s.
if in_ns "$client" timeout 3 bash -c 'exec 3<>/dev/tcp/10.231.0.2/3050' 2>/dev/null; then
  fail "the dropping address answered"
fi

for program in Corvane Vantrel; do
  [[ $program == Corvane ]] && limit=25000 || limit=50000
  out=$(in_ns "$client" timeout 300 "$probe" "$program" 10.231.0.2:/data/Tarvel.FDB) ||
    fail "$program's start-up did not end"
  ms=${out%%$'\t'*}
  status=${out#*$'\t'}
  [[ $status == "Not Connected to DB" ]] || fail "$program shows '$status' in status panel 2"
  ((ms <= limit)) || fail "$program took $ms ms to give up (at most $limit)"
  log "$program: \"Not Connected to DB\" after $ms ms"
done
log PASS
