#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests, in its own directory:
#   scripts/pgtest.sh start DIR   initdb in DIR/data, a server on a Unix socket in DIR
#                                 (no TCP port), DIR/conninfo = how to reach it
#   scripts/pgtest.sh stop DIR    stops it and removes DIR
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
  if [ -f "$dir/data/postmaster.pid" ] && [ -x "$pgbin/pg_ctl" ]; then
    as_owner "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
  fi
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
[ "$(id -u)" -eq 0 ] && chown nobody "$dir"
chmod 755 "$dir"
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
as_owner sh -c "umask 077; printf '%s\n' '$password' > '$dir/pwfile'"
if ! as_owner "$pgbin/initdb" -D "$dir/data" -U fwd --auth-local=trust --auth-host=reject -E UTF8 \
     --no-instructions >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2; exit 1
fi
as_owner sh -c "printf 'local all fwdpw scram-sha-256\nlocal all all trust\n' > '$dir/data/pg_hba.conf'"
if ! as_owner "$pgbin/pg_ctl" -D "$dir/data" -w -l "$dir/server.log" \
     -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=300 -c fsync=off" \
     start >/dev/null; then
  cat "$dir/server.log" >&2; exit 1
fi
"$pgbin/psql" -h "$dir" -U fwd -d postgres -qAt -v ON_ERROR_STOP=1 \
  -c "CREATE DATABASE fwd" -c "CREATE ROLE fwdpw LOGIN PASSWORD '$password'" >/dev/null || exit 1
"$pgbin/psql" -h "$dir" -U fwd -d fwd -qAt -c "GRANT ALL ON SCHEMA public TO fwdpw" >/dev/null
printf '%s\n' "$password" > "$dir/password"
chmod 600 "$dir/password"
printf 'host=%s user=fwd dbname=fwd\n' "$dir" > "$dir/conninfo"
echo "test server running: $(cat "$dir/conninfo")"
