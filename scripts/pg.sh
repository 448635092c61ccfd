#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server on 127.0.0.1:54329 for the database tests (room for
# the connections of every test program running at once: each holds its modules' connections
# and read connections of its own) and
# prints the connection settings as KEY=VALUE lines. The cluster lives in a folder under /tmp
# that the postgres account can reach whatever the checkout's own permissions are.
set -euo pipefail
cd "$(dirname "$0")/.."
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
PORT="${KV_PG_PORT:-54329}"
DATA="${KV_PG_DATA:-/tmp/korvalis-pgdata-$PORT}"
RUNAS=()
if [ "$(id -u)" -eq 0 ]; then RUNAS=(runuser -u postgres --); fi
mkdir -p build
if [ ! -f "$DATA/PG_VERSION" ]; then
  rm -rf "$DATA"; mkdir -p "$DATA"
  [ "$(id -u)" -eq 0 ] && chown postgres "$DATA"
  "${RUNAS[@]}" "$PGBIN/initdb" -D "$DATA" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
fi
OPTIONS="-p $PORT -k /tmp -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=400"
if "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
  # A server started by an older version of this script allows fewer connections.
  max=$("${RUNAS[@]}" "$PGBIN/psql" -h /tmp -p "$PORT" -d postgres -Atq -c "show max_connections" 2>/dev/null || echo 0)
  if [ "${max:-0}" -lt 400 ]; then
    "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null
  fi
fi
if ! "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
  "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$DATA" -l "$DATA/server.log" -w -o "$OPTIONS" start >/dev/null
fi
# Test databases left behind by runs that did not end normally (none of them is in use).
"${RUNAS[@]}" "$PGBIN/psql" -h /tmp -p "$PORT" -d postgres -Atq -c \
  "select datname from pg_database d where datname like 'kvt%' and not exists (select 1 from pg_stat_activity a where a.datname = d.datname)" 2>/dev/null |
  while read -r name; do
    "${RUNAS[@]}" "$PGBIN/psql" -h /tmp -p "$PORT" -d postgres -q -c "DROP DATABASE IF EXISTS \"$name\"" >/dev/null 2>&1 || true
  done
echo "KORVALIS_TEST_PG='host=127.0.0.1;port=$PORT;user=postgres;password=;dbname=postgres'"
