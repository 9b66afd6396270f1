#!/usr/bin/env bash
# A private Firebird server instance living in a folder of its own and
# listening on a loopback port, so tests and demos never touch the system
# instance on 3050: it reads its configuration, security database, messages
# and plugins from ROOT only, keeps its locks and its log there, and is started
# from the versioned binary itself, never through a launcher that could point
# it back at the system's root.
#
#   fb-server.sh start ROOT PORT|auto   set up ROOT if needed, start, wait until
#                                       ready; prints the port on stdout
#   fb-server.sh stop ROOT              stop the instance of ROOT (no-op if none)
#   fb-server.sh port ROOT              print the port of the running instance
#
# FB_VERSION=3.0 or 4.0 chooses the server version where both are installed
# (default: the newest installed). A ROOT keeps the version it was made with.
# FB_SERVER_RELEASE=<Debian code name> runs the instance in that release's root
# (scripts/debian-root.sh); ROOT must then be inside this checkout.
#
# Exit codes: 0 ok, 1 failure, 2 usage, 3 port already in use.
set -euo pipefail

if [[ -n ${FB_SERVER_RELEASE:-} ]]; then
  release=$FB_SERVER_RELEASE
  unset FB_SERVER_RELEASE
  here=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd -P)
  exec "$here/debian-root.sh" run "$release" "$here/fb-server.sh" "$@"
fi

readonly SYSDBA_PASSWORD=plumdrake
readonly AUTO_FIRST=3051 AUTO_LAST=3099
prog=$(basename "$0")
say() { echo "$prog: $*" >&2; }
die() { local rc=$1; shift; say "$*"; exit "$rc"; }
usage() {
  cat >&2 <<EOF
usage: $prog start ROOT PORT|auto
       $prog stop ROOT
       $prog port ROOT
EOF
  exit 2
}

# The server's files of version $1: sets FB_VER, FB_SERVER (the real binary),
# FB_LIBDIR (plugins, character sets, messages), FB_ISQL, FB_SVCMGR, SECURITY_SQL.
resolve_version() {
  local v=$1 d
  FB_VER=$v
  FB_SERVER=""
  if [[ -x /usr/lib/firebird/$v/bin/firebird ]]; then
    FB_SERVER=/usr/lib/firebird/$v/bin/firebird # Debian 13 and later
  elif [[ $v == 3.0 && -x /usr/sbin/firebird && ! -L /usr/sbin/firebird ]]; then
    FB_SERVER=/usr/sbin/firebird # Debian 12: the real server
  fi
  [[ -n $FB_SERVER ]] || return 1
  FB_LIBDIR=""
  for d in /usr/lib/*/firebird/"$v" /usr/lib/firebird/"$v"; do
    if [[ -d $d/plugins ]]; then
      FB_LIBDIR=$d
      break
    fi
  done
  [[ -n $FB_LIBDIR ]] || die 1 "Firebird $v: no plugins folder under /usr/lib/*/firebird/$v"
  SECURITY_SQL=/usr/share/firebird/$v/security.sql
  [[ -f $SECURITY_SQL ]] || die 1 "Firebird $v: $SECURITY_SQL is missing (package firebird$v-server)"
  FB_ISQL=$(fb_tool isql-fb "$v") || die 1 "no isql-fb found: install firebird$v-utils"
  FB_SVCMGR=$(fb_tool fbsvcmgr "$v") || die 1 "no fbsvcmgr found: install firebird$v-utils"
}

# A client tool, preferring the server's own version, run from its real path:
# the packaged launcher would set FIREBIRD to the system's root.
fb_tool() {
  local name=$1 v=$2 cand
  for cand in /usr/lib/firebird/"$v"/bin/"$name" /usr/lib/firebird/*/bin/"$name" /usr/bin/"$name"; do
    if [[ -x $cand && ! -L $cand ]]; then
      echo "$cand"
      return 0
    fi
  done
  return 1
}

installed_versions() {
  local v
  for v in 4.0 3.0; do
    (resolve_version "$v" 2>/dev/null) && echo "$v"
  done
  return 0
}

# FB_VERSION, else the version ROOT was made with (ROOT/version) if it is
# installed, else the newest installed server. A ROOT made for another version is laid out anew
# for this one (its databases are left alone).
choose_version() {
  local v="" made=""
  [[ -f $ROOT/version ]] && made=$(<"$ROOT/version")
  v=${FB_VERSION:-$made}
  # A root made elsewhere (in another release's root) may name a version not installed here.
  [[ -z ${FB_VERSION:-} && -n $v ]] && ! (resolve_version "$v" 2>/dev/null) && v=""
  if [[ -z $v ]]; then
    v=$(installed_versions | sed -n 1p) # sed reads to the end: no SIGPIPE
    [[ -n $v ]] || die 1 "no Firebird server is installed (scripts/install-deps.sh installs one)"
  fi
  [[ $v == 3.0 || $v == 4.0 ]] || die 2 "FB_VERSION must be 3.0 or 4.0, not '$v'"
  resolve_version "$v" ||
    die 1 "Firebird $v server is not installed (package firebird$v-server; installed: $(installed_versions | xargs))"
  if [[ -n $made && $made != "$v" ]]; then
    say "$ROOT was laid out for Firebird $made; laying it out for $v"
    rm -rf "$ROOT/plugins" "$ROOT/intl" "$ROOT/firebird.msg" "$ROOT/databases.conf" \
      "$ROOT/.plugins-ok" "$ROOT/.security-ok" "$ROOT"/security?.fdb
  fi
}

engine_provider() {
  case $FB_VER in
    3.0) echo Engine12 ;;
    4.0) echo Engine13 ;;
  esac
}

security_db() { echo "$ROOT/security${FB_VER%%.*}.fdb"; }

# Only processes that are really there count: a zombie passes `kill -0`
# but is gone for every practical purpose (our parent may never reap it).
alive() {
  local pid=$1 stat
  [[ -n $pid ]] || return 1
  stat=$(ps -o stat= -p "$pid" 2>/dev/null) || return 1
  [[ -n $stat && $stat != Z* ]]
}

# The pid in ROOT/server.pid, if it is a live firebird server of this ROOT
# (guards against a stale file whose pid was reused by something else).
running_pid() {
  local pid
  [[ -f $ROOT/server.pid ]] || return 1
  pid=$(<"$ROOT/server.pid")
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  alive "$pid" || return 1
  [[ $(readlink "/proc/$pid/exe" 2>/dev/null || true) == */firebird ]] || return 1
  if [[ -r /proc/$pid/environ ]]; then
    tr '\0' '\n' <"/proc/$pid/environ" | grep -qxF "FIREBIRD=$ROOT" || return 1
  fi
  echo "$pid"
}

port_in_use() {
  local port=$1
  if command -v ss >/dev/null 2>&1; then
    if ss -Hltn "sport = :$port" 2>/dev/null | grep -q .; then
      return 0
    fi
  fi
  # Fallback when ss is missing; a refused connect means nobody listens.
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
}

pick_port() {
  # Start the search at an offset derived from ROOT, so the same ROOT tends
  # to get the same port and parallel roots do not race for the first one.
  local span=$((AUTO_LAST - AUTO_FIRST + 1)) off i port
  off=$(( $(printf '%s' "$ROOT" | cksum | cut -d' ' -f1) % span ))
  for ((i = 0; i < span; i++)); do
    port=$((AUTO_FIRST + (off + i) % span))
    if ! port_in_use "$port"; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

server_ready() {
  local port=$1
  timeout 5 "$FB_SVCMGR" "127.0.0.1/$port:service_mgr" -user SYSDBA \
    -password "$SYSDBA_PASSWORD" -info_server_version >/dev/null 2>&1
}

write_config() {
  local port=$1
  cat >"$ROOT/firebird.conf.tmp" <<EOF
# Private instance; written by $prog at every start.
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $(security_db)
ServerMode = Super
Providers = Remote,$(engine_provider),Loopback
EOF
  mv -f "$ROOT/firebird.conf.tmp" "$ROOT/firebird.conf"
}

# One-time layout of ROOT. Each piece is checked on its own so that an
# interrupted set-up is completed by the next start.
setup_root() {
  local sec msg
  sec=$(security_db)
  mkdir -p "$ROOT/lock" "$ROOT/intl" "$ROOT/log"
  echo "$FB_VER" >"$ROOT/version"
  if [[ ! -f $ROOT/databases.conf ]]; then
    cat >"$ROOT/databases.conf" <<EOF
security.db = $sec
{
	RemoteAccess = false
	DefaultDbCachePages = 50
}
EOF
  fi
  # Our own: the UDR engine, as the packaged default has it.
  if [[ ! -f $ROOT/plugins.conf ]]; then
    cat >"$ROOT/plugins.conf" <<'EOF'
Plugin = UDR {
	Module = $(dir_plugins)/udr_engine
	Config = UDR_config
}
Config = UDR_config {
	path = $(dir_plugins)/udr
}
EOF
  fi
  if [[ ! -e $ROOT/firebird.msg ]]; then
    # Debian 13 ships the messages with the client library only.
    for msg in "$FB_LIBDIR/firebird.msg" /usr/lib/*/firebird/*/firebird.msg; do
      [[ -f $msg ]] && break
    done
    [[ -f $msg ]] || die 1 "no firebird.msg found"
    ln -sf "$msg" "$ROOT/firebird.msg"
  fi
  # Linked plugin folders or libraries load, but then report the wrong
  # module name or leave the character sets unknown: real copies.
  if [[ ! -f $ROOT/.plugins-ok ]]; then
    rm -rf "$ROOT/plugins" "$ROOT/plugins.tmp"
    cp -rL "$FB_LIBDIR/plugins" "$ROOT/plugins.tmp"
    mv "$ROOT/plugins.tmp" "$ROOT/plugins"
    touch "$ROOT/.plugins-ok"
  fi
  if [[ ! -f $ROOT/intl/libfbintl.so || -L $ROOT/intl/libfbintl.so ]]; then
    rm -f "$ROOT/intl/libfbintl.so"
    cp -L "$FB_LIBDIR/intl/libfbintl.so" "$ROOT/intl/libfbintl.so.tmp"
    mv -f "$ROOT/intl/libfbintl.so.tmp" "$ROOT/intl/libfbintl.so"
  fi
  [[ -f $ROOT/intl/fbintl.conf ]] || cp -L "$FB_LIBDIR/intl/fbintl.conf" "$ROOT/intl/fbintl.conf"

  if [[ ! -f $sec || ! -f $ROOT/.security-ok ]]; then
    build_security_db
  fi
}

# Built through the embedded engine: no server of this ROOT runs yet. A
# config limited to the embedded provider keeps isql from falling back to
# some server over TCP when the embedded attach fails.
build_security_db() {
  local conf_saved="" sec
  sec=$(security_db)
  rm -f "$sec" "$ROOT/.security-ok"
  if [[ -f $ROOT/firebird.conf ]]; then
    conf_saved=$ROOT/firebird.conf.saved
    mv -f "$ROOT/firebird.conf" "$conf_saved"
  fi
  cat >"$ROOT/firebird.conf" <<EOF
SecurityDatabase = $sec
Providers = $(engine_provider)
EOF
  local out rc=0
  out=$(
    {
      echo "create database '$sec' user 'SYSDBA';"
      cat "$SECURITY_SQL"
      echo "create or alter user SYSDBA password '$SYSDBA_PASSWORD';"
      echo "commit;"
    } | FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock ISC_USER=SYSDBA \
        "$FB_ISQL" -q -b 2>&1
  ) || rc=$?
  rm -f "$ROOT/firebird.conf"
  [[ -z $conf_saved ]] || mv -f "$conf_saved" "$ROOT/firebird.conf"
  if ((rc != 0)); then
    rm -f "$sec"
    die 1 "building the security database in $ROOT with $FB_ISQL failed: $out"
  fi
  touch "$ROOT/.security-ok"
}

# Some builds write their log to the system's log folder whatever the root
# (Debian 12's 3.0 does). Run as root, the server sees ROOT/log in that
# folder's place, in a mount namespace of its own; a normal user cannot
# write the system's log folder anyway. Run in the background, it becomes the
# server process itself (exec), so $! is the server's pid.
launch_server() {
  local logdir=/var/log/firebird
  if ((EUID == 0)) && [[ -d $logdir ]] && command -v unshare >/dev/null; then
    # In a chroot (/ not a mount point) the mounts are already private.
    local propagation=private
    mountpoint -q / || propagation=unchanged
    # shellcheck disable=SC2016 # the inner shell expands its own positional parameters
    FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock \
      exec setsid unshare --mount --propagation "$propagation" -- /bin/sh -c \
      'mount --bind "$1" "$2" && exec "$3"' sh "$ROOT/log" "$logdir" "$FB_SERVER"
  else
    FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock exec setsid "$FB_SERVER"
  fi
}

lock_root() {
  exec 9>"$ROOT/.fb-server.lock"
  flock 9
}

cmd_start() {
  local want=$1 pid port
  lock_root

  if pid=$(running_pid); then
    local running_version
    running_version=$(cat "$ROOT/version" 2>/dev/null || true)
    resolve_version "${running_version:-none}" ||
      die 1 "instance of $ROOT (pid $pid) runs an unknown version; stop it first"
    [[ -z ${FB_VERSION:-} || $FB_VERSION == "$running_version" ]] ||
      die 1 "instance of $ROOT runs Firebird $running_version, not FB_VERSION=$FB_VERSION; stop it first"
    port=$(cat "$ROOT/port" 2>/dev/null || true)
    if [[ $port =~ ^[0-9]+$ ]] && wait_ready "$pid" "$port"; then
      [[ $want == auto || $want == "$port" ]] ||
        say "instance of $ROOT already runs on port $port (not $want)"
      echo "$port"
      return 0
    fi
    die 1 "instance of $ROOT (pid $pid) runs but does not answer; stop it first"
  fi
  rm -f "$ROOT/server.pid"

  if [[ $want == auto ]]; then
    port=$(pick_port) || die 3 "no free loopback port in $AUTO_FIRST..$AUTO_LAST"
  else
    port=$want
    # A server on a taken port retries for ~50 s before giving up; fail now.
    port_in_use "$port" && die 3 "port $port is already in use"
  fi

  choose_version
  setup_root
  write_config "$port"
  echo "$port" >"$ROOT/port"

  # setsid: own session, so the server outlives this script and its
  # terminal. fd 9 (the root lock) must not leak into it.
  launch_server </dev/null >"$ROOT/server.out" 2>&1 9>&- &
  pid=$!
  echo "$pid" >"$ROOT/server.pid"

  if ! wait_ready "$pid" "$port"; then
    say "server of $ROOT did not become ready on port $port; tail of server.out:"
    tail -n 20 "$ROOT/server.out" >&2 || true
    if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    rm -f "$ROOT/server.pid"
    exit 1
  fi
  say "started pid $pid on 127.0.0.1/$port (root $ROOT)"
  echo "$port"
}

# Polls every ~50 ms for up to ~15 s; gives up as soon as the server dies.
wait_ready() {
  local pid=$1 port=$2 i
  for ((i = 0; i < 300; i++)); do
    alive "$pid" || return 1
    server_ready "$port" && return 0
    sleep 0.05
  done
  return 1
}

cmd_stop() {
  local pid i
  [[ -d $ROOT ]] || return 0
  lock_root
  if pid=$(running_pid); then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid"; then
      say "pid $pid ignored SIGTERM; killing it"
      kill -KILL "$pid" 2>/dev/null || true
      for ((i = 0; i < 50; i++)); do
        alive "$pid" || break
        sleep 0.1
      done
    fi
    say "stopped pid $pid (root $ROOT)"
  fi
  rm -f "$ROOT/server.pid" "$ROOT/port"
}

cmd_port() {
  local port
  running_pid >/dev/null || die 1 "no instance of $ROOT is running"
  port=$(cat "$ROOT/port" 2>/dev/null || true)
  [[ $port =~ ^[0-9]+$ ]] || die 1 "port file of $ROOT is missing"
  echo "$port"
}

resolve_root() {
  local r=$1
  [[ -n $r ]] || usage
  case $2 in
    create) mkdir -p "$r" ;;
    *) [[ -d $r ]] || { ROOT=$r; return 0; } ;;
  esac
  ROOT=$(cd "$r" && pwd -P)
}

(($# >= 1)) || usage
case $1 in
  start)
    (($# == 3)) || usage
    [[ $3 == auto || ($3 =~ ^[0-9]+$ && $3 -ge 1 && $3 -le 65535) ]] ||
      die 2 "PORT must be a number or auto, not '$3'"
    resolve_root "$2" create
    cmd_start "$3"
    ;;
  stop)
    (($# == 2)) || usage
    resolve_root "$2" existing
    cmd_stop
    ;;
  port)
    (($# == 2)) || usage
    resolve_root "$2" existing
    [[ -d $ROOT ]] || die 1 "no instance of $ROOT is running"
    cmd_port
    ;;
  *) usage ;;
esac
