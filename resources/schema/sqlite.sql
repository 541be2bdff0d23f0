-- Embedded database (SQLite). Chinese text sorts in pinyin order through the
-- "zh" collation the program registers on its handle and applies where it
-- sorts, so no index or constraint here needs it and the standard sqlite3
-- tool can read and write the file. The title's order has a sort key kept by
-- the program (bm_namekey, see sqlite-indexes.sql).
CREATE TABLE lib_bianma (
    bm_code INTEGER NOT NULL,
    bm_jiezhi INTEGER,
    bm_bookno VARCHAR(20),
    bm_bookid VARCHAR(22),
    bm_name VARCHAR(80),
    bm_author VARCHAR(60),
    bm_publish VARCHAR(40),
    bm_pdate VARCHAR(30),
    bm_number INTEGER,
    bm_price REAL,
    bm_long INTEGER,
    bm_subject VARCHAR(80),
    bm_link VARCHAR(128),
    bm_summaary TEXT,
    bm_date DATETIME,
    bm_user VARCHAR(30),
    bm_namekey BLOB NOT NULL DEFAULT x'',
    CONSTRAINT UQ_lib_bianma UNIQUE (bm_code)
);
CREATE TABLE lib_jiemu (
    jm_id INTEGER PRIMARY KEY AUTOINCREMENT,
    jm_code INTEGER,
    jm_order INTEGER,
    jm_title VARCHAR(80),
    jm_long INTEGER,
    jm_link VARCHAR(128),
    jm_summaary TEXT
);
CREATE TABLE lib_jiezhilx (
    jz_id INTEGER NOT NULL,
    jz_type VARCHAR(20),
    jz_marc VARCHAR(1),
    CONSTRAINT PK_lib_jiezhilx PRIMARY KEY (jz_id),
    CONSTRAINT CK_lib_jiezhilx CHECK (jz_id >= 0 AND jz_id <= 99)
);
CREATE TABLE lib_user (
    us_code VARCHAR(6) NOT NULL,
    us_pass VARCHAR(128),
    us_name VARCHAR(20),
    us_sign VARCHAR(1),
    us_cdate DATETIME,
    CONSTRAINT PK_lib_user PRIMARY KEY (us_code)
);
CREATE TABLE lib_gongneng (
    gn_menucode INTEGER NOT NULL,
    gn_menuitem VARCHAR(20),
    CONSTRAINT PK_lib_gongneng PRIMARY KEY (gn_menucode)
);
CREATE TABLE lib_right (
    rg_code VARCHAR(6) NOT NULL,
    rg_menucode INTEGER NOT NULL,
    CONSTRAINT UQ_lib_right UNIQUE (rg_code, rg_menucode)
);
CREATE TABLE lib_canshub (
    cs_bkpath VARCHAR(80),
    cs_continue VARCHAR(1)
);
CREATE TABLE lib_bianmaid (
    id_id INTEGER
);
CREATE TABLE lib_prtno (
    pt_no11 VARCHAR(15),
    pt_no12 VARCHAR(15),
    pt_no13 VARCHAR(15),
    pt_no21 VARCHAR(15),
    pt_no22 VARCHAR(15),
    pt_no23 VARCHAR(15),
    pt_no31 VARCHAR(15),
    pt_no32 VARCHAR(15),
    pt_no33 VARCHAR(15),
    pt_no41 VARCHAR(15),
    pt_no42 VARCHAR(15),
    pt_no43 VARCHAR(15),
    pt_no51 VARCHAR(15),
    pt_no52 VARCHAR(15),
    pt_no53 VARCHAR(15)
);
CREATE TABLE lib_sprtno (
    pt_code INTEGER,
    pt_order INTEGER
);
CREATE INDEX IX_lib_bianma_name ON lib_bianma (bm_name);
CREATE INDEX IX_lib_bianma_bookno ON lib_bianma (bm_bookno);
CREATE INDEX IX_lib_bianma_bookid ON lib_bianma (bm_bookid);
-- Call numbers and standard numbers are found whatever their letter case.
CREATE INDEX IX_lib_bianma_bookno_upper ON lib_bianma (upper(bm_bookno));
CREATE INDEX IX_lib_bianma_bookid_upper ON lib_bianma (upper(bm_bookid));
CREATE INDEX IX_lib_bianma_date ON lib_bianma (bm_date);
CREATE INDEX IX_lib_jiemu_code ON lib_jiemu (jm_code);
CREATE INDEX IX_lib_right_code ON lib_right (rg_code);
CREATE VIEW sysobjects AS
    SELECT name, CASE type WHEN 'view' THEN 'V' ELSE 'U' END AS xtype
    FROM sqlite_master WHERE type IN ('table', 'view');
INSERT INTO lib_gongneng (gn_menucode, gn_menuitem) VALUES (1000, '影音资料管理');
INSERT INTO lib_gongneng (gn_menucode, gn_menuitem) VALUES (8000, '查询打印');
INSERT INTO lib_gongneng (gn_menucode, gn_menuitem) VALUES (9000, '系统维护菜单');
INSERT INTO lib_gongneng (gn_menucode, gn_menuitem) VALUES (9700, '类别和参数设置');
INSERT INTO lib_gongneng (gn_menucode, gn_menuitem) VALUES (9800, '数据库备份和整理');
INSERT INTO lib_gongneng (gn_menucode, gn_menuitem) VALUES (9900, '用户管理');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (1, '录像带');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (2, '录音带');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (3, 'CD激光唱盘');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (4, 'VCD视频光盘');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (5, 'DVD视频光盘');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (6, 'CD-ROM光盘');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (7, 'DVD-ROM光盘');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (8, '蓝光光盘');
INSERT INTO lib_jiezhilx (jz_id, jz_type) VALUES (9, '其他');
INSERT INTO lib_bianmaid (id_id) VALUES (1);
