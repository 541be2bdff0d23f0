#!/usr/bin/env bash
# The readers' web catalogue under load, on loopback only:
#   bench/bench_web.sh BUILD_DIR [ITEMS] [SECONDS] [FILE]
# Makes a catalogue of ITEMS items (default 100 000) with gen_catalogue (or
# copies FILE, one gen_catalogue made before),
# serves it with "lanyi-media serve" and runs wrk for SECONDS (default 5) at
# 8, 64 and 256 connections against a search page, an item page and the
# style sheet (the HTTP floor), and times the same search through the
# sqlite3 tool (the database floor, through the same title-key index).
set -euo pipefail
build=$(cd "${1:?usage: bench_web.sh BUILD_DIR [ITEMS] [SECONDS]}" && pwd)
items=${2:-100000}
seconds=${3:-5}
work=$(mktemp -d /tmp/lanyi-bench-web.XXXXXX)
trap '[ -n "${server:-}" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

db=$work/media.db
if [ -n "${4:-}" ]; then
  cp "$4" "$db"
  items=$(sqlite3 "$db" "select count(*) from lib_bianma")
else
  "$build/bench/gen_catalogue" "$db" "$items" >/dev/null
fi
export LANYI_SETTINGS=$work/settings.ini XDG_DATA_HOME=$work/data
"$build/src/lanyi-media" serve --port 0 --source "sqlite:$db" >"$work/out" 2>"$work/log" &
server=$!
for _ in $(seq 100); do grep -q 'http://' "$work/out" 2>/dev/null && break; sleep 0.1; done
base=$(grep -o 'http://[^/]*' "$work/out")

text=历史   # one of the generator's topics: about one title in 32
encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$text")
item=$((items / 2))
declare -A paths=([search]="/search?q=$encoded" [item]="/item/$item" [static]="/static/style.css")

echo "catalogue: $items items; wrk ${seconds}s per run, 2 threads; $(nproc) cores"
printf '%-7s %5s %10s %9s %9s\n' page conns 'req/s' 'p50 ms' 'p99 ms'
for page in search item static; do
  for conns in 8 64 256; do
    out=$(wrk -t2 -c"$conns" -d"${seconds}s" --latency "$base${paths[$page]}")
    rps=$(awk '/^Requests\/sec/ {print $2}' <<<"$out")
    p50=$(awk '$1=="50%" {print $2}' <<<"$out")
    p99=$(awk '$1=="99%" {print $2}' <<<"$out")
    ms() { python3 -c 'import sys,re; v,u=re.match(r"([\d.]+)(\w+)",sys.argv[1]).groups(); print(round(float(v)*{"us":0.001,"ms":1,"s":1000}[u],2))' "$1"; }
    printf '%-7s %5s %10s %9s %9s\n' "$page" "$conns" "$rps" "$(ms "$p50")" "$(ms "$p99")"
  done
done

# The page's statement, as the server sends it, through the sqlite3 tool.
like="'%$text%' escape '!'"
sql="select b.bm_code, b.bm_name, b.bm_author, b.bm_publish, b.bm_pdate, b.bm_bookno, b.bm_bookid, b.bm_jiezhi, j.jz_type, b.bm_date from lib_bianma b left join lib_jiezhilx j on j.jz_id = b.bm_jiezhi where (b.bm_name like $like or b.bm_author like $like or b.bm_subject like $like or b.bm_bookid like $like or b.bm_bookno like $like) order by b.bm_namekey, b.bm_code limit 21;"
runs=50
for _ in $(seq $runs); do echo "$sql"; done >"$work/floor.sql"
start=$(date +%s%N)
sqlite3 -readonly "$db" <"$work/floor.sql" >/dev/null
end=$(date +%s%N)
echo "sqlite3, the same search: $(python3 -c "print(round(($end - $start) / 1e6 / $runs, 2))") ms per query (one connection, $runs runs)"
