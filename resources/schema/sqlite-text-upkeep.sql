-- The upkeep of the trigram indexes of sqlite-indexes.sql: the triggers that
-- keep them in step whoever writes, their term lists, and their filling from
-- the tables. Run on a new database after sqlite-indexes.sql, and once on a
-- database whose indexes were made without the end marks.
--
-- Every text is indexed with two end marks after it (U+E000, a private-use
-- character that catalogue texts do not use; where one does, the search's
-- like still decides), so that every character of a text
-- starts a term: a fragment of one or two characters, too short for a
-- trigram of its own, is then the beginning of the terms at each of its
-- places, and the term lists (fts5vocab, "instance") find its rows through
-- a range of terms. Phrases of three characters or more match as before.
DROP TRIGGER IF EXISTS TR_lib_bianma_text_insert;
DROP TRIGGER IF EXISTS TR_lib_bianma_text_delete;
DROP TRIGGER IF EXISTS TR_lib_bianma_text_update;
DROP TRIGGER IF EXISTS TR_lib_jiemu_text_insert;
DROP TRIGGER IF EXISTS TR_lib_jiemu_text_delete;
DROP TRIGGER IF EXISTS TR_lib_jiemu_text_update;
CREATE TRIGGER TR_lib_bianma_text_insert AFTER INSERT ON lib_bianma BEGIN INSERT INTO lib_bianma_text (rowid, bm_name, bm_author, bm_subject, bm_bookid, bm_bookno) VALUES (new.bm_code, new.bm_name || char(57344, 57344), new.bm_author || char(57344, 57344), new.bm_subject || char(57344, 57344), new.bm_bookid || char(57344, 57344), new.bm_bookno || char(57344, 57344)); END;
CREATE TRIGGER TR_lib_bianma_text_delete AFTER DELETE ON lib_bianma BEGIN INSERT INTO lib_bianma_text (lib_bianma_text, rowid, bm_name, bm_author, bm_subject, bm_bookid, bm_bookno) VALUES ('delete', old.bm_code, old.bm_name || char(57344, 57344), old.bm_author || char(57344, 57344), old.bm_subject || char(57344, 57344), old.bm_bookid || char(57344, 57344), old.bm_bookno || char(57344, 57344)); END;
CREATE TRIGGER TR_lib_bianma_text_update AFTER UPDATE OF bm_code, bm_name, bm_author, bm_subject, bm_bookid, bm_bookno ON lib_bianma BEGIN INSERT INTO lib_bianma_text (lib_bianma_text, rowid, bm_name, bm_author, bm_subject, bm_bookid, bm_bookno) VALUES ('delete', old.bm_code, old.bm_name || char(57344, 57344), old.bm_author || char(57344, 57344), old.bm_subject || char(57344, 57344), old.bm_bookid || char(57344, 57344), old.bm_bookno || char(57344, 57344)); INSERT INTO lib_bianma_text (rowid, bm_name, bm_author, bm_subject, bm_bookid, bm_bookno) VALUES (new.bm_code, new.bm_name || char(57344, 57344), new.bm_author || char(57344, 57344), new.bm_subject || char(57344, 57344), new.bm_bookid || char(57344, 57344), new.bm_bookno || char(57344, 57344)); END;
CREATE TRIGGER TR_lib_jiemu_text_insert AFTER INSERT ON lib_jiemu BEGIN INSERT INTO lib_jiemu_text (rowid, jm_title) VALUES (new.jm_id, new.jm_title || char(57344, 57344)); END;
CREATE TRIGGER TR_lib_jiemu_text_delete AFTER DELETE ON lib_jiemu BEGIN INSERT INTO lib_jiemu_text (lib_jiemu_text, rowid, jm_title) VALUES ('delete', old.jm_id, old.jm_title || char(57344, 57344)); END;
CREATE TRIGGER TR_lib_jiemu_text_update AFTER UPDATE OF jm_id, jm_title ON lib_jiemu BEGIN INSERT INTO lib_jiemu_text (lib_jiemu_text, rowid, jm_title) VALUES ('delete', old.jm_id, old.jm_title || char(57344, 57344)); INSERT INTO lib_jiemu_text (rowid, jm_title) VALUES (new.jm_id, new.jm_title || char(57344, 57344)); END;
CREATE VIRTUAL TABLE IF NOT EXISTS lib_bianma_terms USING fts5vocab(lib_bianma_text, instance);
CREATE VIRTUAL TABLE IF NOT EXISTS lib_jiemu_terms USING fts5vocab(lib_jiemu_text, instance);
-- The indexes, made again from the tables.
INSERT INTO lib_bianma_text (lib_bianma_text) VALUES ('delete-all');
INSERT INTO lib_bianma_text (rowid, bm_name, bm_author, bm_subject, bm_bookid, bm_bookno) SELECT bm_code, bm_name || char(57344, 57344), bm_author || char(57344, 57344), bm_subject || char(57344, 57344), bm_bookid || char(57344, 57344), bm_bookno || char(57344, 57344) FROM lib_bianma;
INSERT INTO lib_jiemu_text (lib_jiemu_text) VALUES ('delete-all');
INSERT INTO lib_jiemu_text (rowid, jm_title) SELECT jm_id, jm_title || char(57344, 57344) FROM lib_jiemu;
