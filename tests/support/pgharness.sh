#!/usr/bin/env bash
# Private PostgreSQL for the test run: its own data directory and Unix socket, no TCP.
#   pgharness.sh start STATE_DIR SCHEMA_DIR PORT   initdb, start, build the template database
#   pgharness.sh stop STATE_DIR                   stop the server, remove the data directory
# As root the server runs as the postgres user. The superuser role is "postgres", trust auth.
set -euo pipefail

cmd=${1:?start or stop}
state=${2:?state directory}

pgbin=${ORVANE_PGBIN:-}
if [ -z "$pgbin" ]; then
  for v in 17 16 15; do
    if [ -x "/usr/lib/postgresql/$v/bin/pg_ctl" ]; then pgbin=/usr/lib/postgresql/$v/bin; break; fi
  done
fi
[ -n "$pgbin" ] || { echo "pgharness: PostgreSQL server binaries not found" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  schema=${3:?schema directory}
  port=${4:?port}
  # A stale server from an interrupted run is stopped first.
  if [ -f "$state/pgdir" ]; then "$0" stop "$state" || true; fi
  mkdir -p "$state"
  run=$(mktemp -d /tmp/orvane-pgtest.XXXXXX)
  chmod 755 "$run"
  if [ "$(id -u)" = 0 ]; then chown postgres:postgres "$run"; fi
  echo "$run" > "$state/pgdir"
  as_owner "$pgbin/initdb" -D "$run/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$state/initdb.log" 2>&1 \
    || { cat "$state/initdb.log" >&2; exit 1; }
  as_owner "$pgbin/pg_ctl" -D "$run/data" -l "$run/server.log" -w -t 60 \
    -o "-k $run -p $port -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=100" \
    start >/dev/null || { cat "$run/server.log" >&2; exit 1; }
  psql_=(psql -X -q -h "$run" -p "$port" -U postgres -v ON_ERROR_STOP=1)
  "${psql_[@]}" -d postgres -c "CREATE DATABASE orvane_template" >/dev/null
  shopt -s nullglob
  for f in "$schema"/*.sql; do
    "${psql_[@]}" -d orvane_template -f "$f" >"$state/schema.log" 2>&1 \
      || { echo "pgharness: schema file $(basename "$f") failed:" >&2; cat "$state/schema.log" >&2; exit 1; }
  done
  "${psql_[@]}" -d postgres -c "ALTER DATABASE orvane_template WITH IS_TEMPLATE true" >/dev/null
  echo "pgharness: server on $run port $port, template orvane_template ready"
  ;;
stop)
  [ -f "$state/pgdir" ] || exit 0
  run=$(cat "$state/pgdir")
  if [ -d "$run/data" ]; then
    as_owner "$pgbin/pg_ctl" -D "$run/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$run" "$state/pgdir"
  ;;
*)
  echo "usage: pgharness.sh start|stop ..." >&2; exit 2 ;;
esac
