#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests:
#   scripts/pgtest.sh start DIR   initdb in a fresh directory under /tmp (named in
#                                 DIR/cluster), a server on a Unix socket there (no TCP
#                                 port); DIR/conninfo = how to reach it
#   scripts/pgtest.sh stop DIR    stops it and removes both directories
# The cluster lives under /tmp, not in DIR, so that the server's user can
# reach it wherever the build is (a home directory closed to others) and the
# socket's path stays short.
# The server runs as an ordinary user: as root, as "nobody". Local connections
# of the test user are trusted; the role fwdpw needs its password (in
# DIR/password, made up at start), for the tests of wrong passwords.
# Without the PostgreSQL binaries, start writes DIR/absent and the server
# tests skip.
set -uo pipefail
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: pgtest.sh start|stop DIR" >&2; exit 2; }
pgbin=${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
stop() {
  local cluster=""
  [ -f "$dir/cluster" ] && cluster=$(cat "$dir/cluster")
  if [ -n "$cluster" ] && [ -f "$cluster/data/postmaster.pid" ] && [ -x "$pgbin/pg_ctl" ]; then
    as_owner "$pgbin/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1
  fi
  case "$cluster" in /tmp/fwdpg*) rm -rf "$cluster" ;; esac
  rm -rf "$dir"
}
case "$cmd" in
  stop) stop; exit 0 ;;
  start) ;;
  *) echo "usage: pgtest.sh start|stop DIR" >&2; exit 2 ;;
esac
stop
mkdir -p "$dir"
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "PostgreSQL binaries not found (/usr/lib/postgresql/*/bin): the server tests skip" | tee "$dir/absent"
  exit 0
fi
cluster=$(mktemp -d /tmp/fwdpgXXXXXX)
printf '%s\n' "$cluster" > "$dir/cluster"
[ "$(id -u)" -eq 0 ] && chown nobody "$cluster"
chmod 755 "$cluster"
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
if ! as_owner "$pgbin/initdb" -D "$cluster/data" -U fwd --auth-local=trust --auth-host=reject -E UTF8 \
     --no-instructions >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2; exit 1
fi
as_owner sh -c "printf 'local all fwdpw scram-sha-256\nlocal all all trust\n' > '$cluster/data/pg_hba.conf'"
if ! as_owner "$pgbin/pg_ctl" -D "$cluster/data" -w -l "$cluster/server.log" \
     -o "-c listen_addresses='' -c unix_socket_directories='$cluster' -c max_connections=300 -c fsync=off" \
     start >/dev/null; then
  cat "$cluster/server.log" >&2; exit 1
fi
"$pgbin/psql" -h "$cluster" -U fwd -d postgres -qAt -v ON_ERROR_STOP=1 \
  -c "CREATE DATABASE fwd" -c "CREATE ROLE fwdpw LOGIN PASSWORD '$password'" >/dev/null || exit 1
"$pgbin/psql" -h "$cluster" -U fwd -d fwd -qAt -c "GRANT ALL ON SCHEMA public TO fwdpw" >/dev/null
printf '%s\n' "$password" > "$dir/password"
chmod 600 "$dir/password"
printf 'host=%s user=fwd dbname=fwd\n' "$cluster" > "$dir/conninfo"
echo "test server running: $(cat "$dir/conninfo")"
