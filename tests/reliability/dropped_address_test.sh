#!/usr/bin/env bash
# A server address that drops every packet (a firewall, a machine switched off behind a
# router): each program's start-up attach gives up in about 20 s and ends in "Not Connected
# to DB", the console's one attach within 25 s, the monitor's two within twice that; not the
# two minutes and more of the system's own TCP connect.
# The address is in two network namespaces of the test's own, joined by a veth pair; the far
# one drops what comes in (nft). Nothing goes past them. Needs root.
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
# Inside a release root (the test matrix's chroot) the namespaces' mounts cannot be made.
if ! ip netns add "$client" 2>"$build/dropped-address-netns.err"; then
  echo "dropped_address: skipped: no network namespace can be made here: $(cat "$build/dropped-address-netns.err")" >&2
  exit 77
fi
ip netns add "$far"
ip -n "$client" link add drop0 type veth peer name drop1 netns "$far"
ip -n "$client" addr add 10.231.0.1/30 dev drop0
ip -n "$far" addr add 10.231.0.2/30 dev drop1
ip -n "$client" link set lo up
ip -n "$client" link set drop0 up
ip -n "$far" link set drop1 up
ip netns exec "$far" nft -f - <<'NFT'
table inet drop_all {
  chain input { type filter hook input priority 0; policy drop; }
}
NFT
# The address answers nothing: a plain TCP connect is still waiting after 3 s.
if ip netns exec "$client" timeout 3 bash -c 'exec 3<>/dev/tcp/10.231.0.2/3050' 2>/dev/null; then
  fail "the dropping address answered"
fi

for program in Corvane Vantrel; do
  [[ $program == Corvane ]] && limit=25000 || limit=50000
  out=$(ip netns exec "$client" timeout 300 "$probe" "$program" 10.231.0.2:/data/Tarvel.FDB) ||
    fail "$program's start-up did not end"
  ms=${out%%$'\t'*}
  status=${out#*$'\t'}
  [[ $status == "Not Connected to DB" ]] || fail "$program shows '$status' in status panel 2"
  ((ms <= limit)) || fail "$program took $ms ms to give up (at most $limit)"
  log "$program: \"Not Connected to DB\" after $ms ms"
done
log PASS
