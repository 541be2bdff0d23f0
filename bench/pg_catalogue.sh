#!/usr/bin/env bash
# Copies an embedded catalogue made by gen_catalogue into a new database on
# a PostgreSQL server (loopback only), with the program's schema and its
# trigram indexes, so that bench_catalogue measures both on the same items:
#   bench/pg_catalogue.sh FILE URI DBNAME
# URI: postgresql://user:password@127.0.0.1:port/postgres (a database to
# connect to first); DBNAME is dropped if it exists and made anew. Prints
# the URI of the new database.
set -euo pipefail
file=${1:?usage: pg_catalogue.sh FILE URI DBNAME}
uri=${2:?usage: pg_catalogue.sh FILE URI DBNAME}
name=${3:?usage: pg_catalogue.sh FILE URI DBNAME}
schema=$(cd "$(dirname "$0")/../resources/schema" && pwd)/postgresql.sql
target=${uri%/*}/$name

psql -X -q "$uri" -c "DROP DATABASE IF EXISTS $name" -c "CREATE DATABASE $name" >&2
psql -X -q -v ON_ERROR_STOP=1 "$target" -f "$schema" >&2
items="bm_code,bm_jiezhi,bm_bookno,bm_bookid,bm_name,bm_author,bm_publish,bm_pdate,bm_number,bm_price,bm_long,bm_subject,bm_link,bm_summaary,bm_date,bm_user"
sqlite3 -csv "$file" "select $items from lib_bianma" |
  psql -X -q -v ON_ERROR_STOP=1 "$target" -c "\\copy lib_bianma($items) from stdin csv" >&2
sqlite3 -csv "$file" "select jm_code,jm_order,jm_title,jm_long from lib_jiemu" |
  psql -X -q -v ON_ERROR_STOP=1 "$target" -c "\\copy lib_jiemu(jm_code,jm_order,jm_title,jm_long) from stdin csv" >&2
psql -X -q "$target" -c "DELETE FROM lib_jiezhilx" >&2
sqlite3 -csv "$file" "select jz_id,jz_type from lib_jiezhilx" |
  psql -X -q -v ON_ERROR_STOP=1 "$target" -c "\\copy lib_jiezhilx(jz_id,jz_type) from stdin csv" >&2
psql -X -q -v ON_ERROR_STOP=1 "$target" >&2 <<SQL
UPDATE lib_bianmaid SET id_id = (SELECT max(bm_code) + 1 FROM lib_bianma);
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IX_lib_bianma_name_trgm ON lib_bianma USING gin (bm_name gin_trgm_ops);
CREATE INDEX IX_lib_jiemu_title_trgm ON lib_jiemu USING gin (jm_title gin_trgm_ops);
SELECT setval(pg_get_serial_sequence('lib_jiemu', 'jm_id'), (SELECT max(jm_id) FROM lib_jiemu));
VACUUM ANALYZE;
SQL
echo "$target"
