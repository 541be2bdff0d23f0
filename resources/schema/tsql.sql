-- Microsoft SQL Server (reached through ODBC). Use a Chinese_PRC collation
-- for the database so that names and titles sort in pinyin order.
CREATE TABLE lib_bianma (
    bm_code int NOT NULL,
    bm_jiezhi int,
    bm_bookno char(20),
    bm_bookid char(22),
    bm_name char(80),
    bm_author char(60),
    bm_publish char(40),
    bm_pdate char(30),
    bm_number int,
    bm_price float,
    bm_long int,
    bm_subject char(80),
    bm_link char(128),
    bm_summaary text,
    bm_date datetime,
    bm_user char(30),
    CONSTRAINT UQ_lib_bianma UNIQUE (bm_code)
);
CREATE TABLE lib_jiemu (
    jm_id int NOT NULL IDENTITY (1, 1) PRIMARY KEY,
    jm_code int,
    jm_order int,
    jm_title char(80),
    jm_long int,
    jm_link char(128),
    jm_summaary text
);
CREATE TABLE lib_jiezhilx (
    jz_id int NOT NULL,
    jz_type char(20),
    jz_marc char(1),
    CONSTRAINT PK_lib_jiezhilx PRIMARY KEY (jz_id),
    CONSTRAINT CK_lib_jiezhilx CHECK (jz_id >= 0 AND jz_id <= 99)
);
CREATE TABLE lib_user (
    us_code char(6) NOT NULL,
    us_pass char(128),
    us_name char(20),
    us_sign char(1),
    us_cdate datetime,
    CONSTRAINT PK_lib_user PRIMARY KEY (us_code)
);
CREATE TABLE lib_gongneng (
    gn_menucode int NOT NULL,
    gn_menuitem char(20),
    CONSTRAINT PK_lib_gongneng PRIMARY KEY (gn_menucode)
);
CREATE TABLE lib_right (
    rg_code char(6) NOT NULL,
    rg_menucode int NOT NULL,
    CONSTRAINT UQ_lib_right UNIQUE (rg_code, rg_menucode)
);
CREATE TABLE lib_canshub (
    cs_bkpath char(80),
    cs_continue char(1)
);
CREATE TABLE lib_bianmaid (
    id_id int
);
CREATE TABLE lib_prtno (
    pt_no11 char(15),
    pt_no12 char(15),
    pt_no13 char(15),
    pt_no21 char(15),
    pt_no22 char(15),
    pt_no23 char(15),
    pt_no31 char(15),
    pt_no32 char(15),
    pt_no33 char(15),
    pt_no41 char(15),
    pt_no42 char(15),
    pt_no43 char(15),
    pt_no51 char(15),
    pt_no52 char(15),
    pt_no53 char(15)
);
CREATE TABLE lib_sprtno (
    pt_code int,
    pt_order int
);
CREATE INDEX IX_lib_bianma_name ON lib_bianma (bm_name);
CREATE INDEX IX_lib_bianma_bookno ON lib_bianma (bm_bookno);
CREATE INDEX IX_lib_bianma_bookid ON lib_bianma (bm_bookid);
CREATE INDEX IX_lib_bianma_date ON lib_bianma (bm_date);
CREATE INDEX IX_lib_jiemu_code ON lib_jiemu (jm_code);
CREATE INDEX IX_lib_right_code ON lib_right (rg_code);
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
