-- The indexes that keep the catalogue as fast on a million items as on a
-- thousand, on an embedded database. Run after sqlite.sql on a new database,
-- and once on a database made before them (with the key column added first).
--
-- The title's pinyin order: bm_namekey holds zh_key(bm_name), a key whose
-- byte order is the "zh" collation's order, so that an ordinary index serves
-- it. Only the program can compute it (the function is its own), so the
-- program's connection fills it through temporary triggers. A row written by
-- another tool (the sqlite3 tool, an older program) keeps the empty key, as
-- an untitled item has: it is listed with the untitled ones, and the program
-- gives it its key, and its place, when it next reads the list. A title
-- changed by another tool loses its key here for the same reason.
-- The list reads code and title from the index alone.
CREATE INDEX IX_lib_bianma_namekey ON lib_bianma (bm_namekey, bm_code, bm_name);
CREATE INDEX IX_lib_bianma_unplaced ON lib_bianma (bm_code) WHERE bm_namekey = x'' AND bm_name <> '';
CREATE TRIGGER TR_lib_bianma_name_changed AFTER UPDATE OF bm_name ON lib_bianma WHEN new.bm_namekey = old.bm_namekey AND new.bm_name IS NOT old.bm_name BEGIN UPDATE lib_bianma SET bm_namekey = x'' WHERE bm_code = new.bm_code; END;
-- "Contains" searches: trigram indexes (SQLite's FTS5, which the sqlite3
-- tool has too) over the item's searched texts and the programme titles,
-- kept in step by triggers whoever writes (sqlite-text-upkeep.sql). They
-- only narrow the rows down: the search still applies its own like, which
-- decides.
CREATE VIRTUAL TABLE lib_bianma_text USING fts5(bm_name, bm_author, bm_subject, bm_bookid, bm_bookno, content='lib_bianma', content_rowid='bm_code', tokenize='trigram');
CREATE VIRTUAL TABLE lib_jiemu_text USING fts5(jm_title, content='lib_jiemu', content_rowid='jm_id', tokenize='trigram');
