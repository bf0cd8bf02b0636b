#!/usr/bin/env bash
# scripts/run's sample database, installed twice (as every start does) on a private server of its
# own: every sample routine is the sample user's, who reads its text (as the debugger must to load
# it) and may store it again; the user reads the help tables (the help window's source) and the
# routine catalogue (completion and parameter hints) too.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
. "$root/scripts/lib/private-mariadb.sh"
. "$root/scripts/lib/sample-database.sh"
trap 'mariadb_stop; rm -rf "$dir"' EXIT

mariadb_install
mariadb_start
sample_database_install
sample_database_install

root_sql() { mariadb --no-defaults --socket="$dir/socket" -uroot -N -e "$1"; }
routines=$(root_sql "SELECT CONCAT(type, ' ', name) FROM mysql.proc WHERE db = 'veltrane_sample'")
[ -n "$routines" ] || { echo "FAIL: the sample database has no routines" >&2; exit 1; }
others=$(root_sql "SELECT name FROM mysql.proc WHERE db = 'veltrane_sample' AND definer <> 'sample@%'")
[ -z "$others" ] || { echo "FAIL: routines of another definer: $others" >&2; exit 1; }
while read -r routine; do
  text=$(mariadb --no-defaults -h127.0.0.1 -P"$(cat "$dir/port")" -usample -N veltrane_sample \
    -e "SHOW CREATE $routine" | cut -f3)
  if [ -z "$text" ] || [ "$text" = NULL ]; then
    echo "FAIL: the sample user cannot read the text of $routine" >&2
    exit 1
  fi
  echo "ok: $routine"
done <<<"$routines"
sample_sql() { mariadb --no-defaults -h127.0.0.1 -P"$(cat "$dir/port")" -usample -N -e "$1"; }
for table in help_topic help_category help_keyword help_relation proc; do
  rows=$(sample_sql "SELECT COUNT(*) FROM mysql.$table") || { echo "FAIL: the sample user cannot read $table" >&2; exit 1; }
  [ "$rows" -gt 0 ] || { echo "FAIL: $table is empty" >&2; exit 1; }
done
echo "ok: help tables and routine catalogue"
