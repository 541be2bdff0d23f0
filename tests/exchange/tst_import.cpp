// Importing a catalogue file: preview, the item rules, duplicates, the one
// transaction, the rejects file, and the files that are refused whole.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "core/dberror.h"
#include "exchange/exporter.h"
#include "exchange/importerror.h"
#include "exchange/importjob.h"
#include "support/testsupport.h"

class TestImport : public QObject {
    Q_OBJECT

private slots:
    // Qt calls init and cleanup around each test function and each data row, so every one gets a
    // new TestWorld and no rows or files carry over.
    void init() { world_ = std::make_unique<TestWorld>(); }
    void cleanup() { world_.reset(); }
    void spreadsheetListPreviewThenImport_data() { addBackendRows(); }
    void spreadsheetListPreviewThenImport();
    void duplicatesAddedAndNewTypeAccepted();
    void programmesKeyedByStandardNumber();
    void rowRules_data();
    void rowRules();
    void filesRefusedWhole_data();
    void filesRefusedWhole();
    void cancelOrRefusalLeavesDatabaseAsBefore_data() { addBackendRows(); }
    void cancelOrRefusalLeavesDatabaseAsBefore();
    void fileChangedAfterPreview();
    void fileChangedWhileRead_data();
    void fileChangedWhileRead();
    void rejectsOnAFullDisk_data();
    void rejectsOnAFullDisk();
    void secondWorkstationImportsMeanwhile_data() { addBackendRows(); }
    void secondWorkstationImportsMeanwhile();
    void longListKeepsEachProgrammeWithItsItem_data() { addBackendRows(); }
    void longListKeepsEachProgrammeWithItsItem();

private:
    // Writes text into the test world's folder encoded as GBK, replacing any file of that name,
    // and returns the path. A failed write stops the whole run.
    QString writeGbk(const QString& name, const QString& text) {
        const QString path = world_->dir() + QLatin1Char('/') + name;
        QFile file(path);
        QStringEncoder gbk("GBK");
        const QByteArray bytes = gbk.encode(text);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("write");
        return path;
    }
    // Decodes as GB18030, which contains GBK, so files written by writeGbk read back unchanged. A
    // missing file gives an empty string.
    static QString readGbk(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QString();
        QStringDecoder gbk("GB18030");
        return gbk.decode(file.readAll());
    }
    // Each call rewrites both list files, which also undoes any change a test made to them
    // earlier.
    ImportOptions listOptions() {
        ImportOptions o;
        o.itemsPath = writeGbk(QStringLiteral("资料清单.csv"), kItems);
        o.programmesPath = writeGbk(QStringLiteral("节目.csv"), kProgrammes);
        return o;
    }
    // count items 第1项...第count项 (from the given number on), in the
    // database; none is a duplicate of another.
    static void addNumberedItems(int count, int first = 1) {
        // The recursive query counts i from first to first+count-1 and uses i both as bm_code and
        // in the name. For example, count 150 with first 1001 gives codes 1001 to 1150. The
        // counter in lib_bianmaid is left as it is.
        execDirect(QStringLiteral("with recursive n(i) as (select %1 union all select i+1 from n "
                                  "where i<%2) insert into lib_bianma(bm_code,bm_jiezhi,bm_name) "
                                  "select i,1,'第'||i||'项' from n")
                       .arg(first)
                       .arg(first + count - 1));
    }
    static int count(const char* table) {
        return scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }
    // Adds item 1 with the same standard number as row 7 of kItems and sets the counter to 2. The
    // first import below expects its first new code to be 2 and the counter to end at 5, so id_id
    // holds the next code to hand out.
    void addExistingItem() {
        execDirect(
            QStringLiteral("insert into lib_bianma(bm_code,bm_jiezhi,bm_bookid,bm_name) "
                           "values(1,1,'7-88888-010-2','已有的资料')"));
        execDirect(QStringLiteral("update lib_bianmaid set id_id=2"));
    }

    // A list as a school keeps it in a spreadsheet, saved as a GBK CSV file.
    static inline const QString kItems = QStringLiteral(
        "序号,标准编号,媒体名称,索取号,媒体类型,责任者,出版者,出版日期,数量,价格,总片长（分钟）,"
        "主题词,提要,录入时间,编目人\r\n"
        "1,7-88888-001-1,红楼梦,j52/"
        "1,录像带,王扶林,中国电视剧制作中心,1987,2,￥36.00,600,古典文学,"
        "\"第一集至第六集\r\n共两盘\",2003-05-12,001 张老师\r\n"
        "2,7-88888-002-x,西游记,J52/2,1:录像带,杨洁,中央电视台,1986.10,1,20元,500,神话,,2003/5/"
        "13,001 张老师\r\n"
        "3,7-88888-003-8,三国演义,J52/3,5,,,,1,15.5,,历史,,2003-13-45,001 张老师\r\n"
        "4,7-88888-001-1,红楼梦（重录）,J52/4,录像带,,,,1,10,,,,,\r\n"
        "5,7-88888-009-9,水浒传,J52/5,蓝光碟,,,,1,10,,,,,\r\n"
        "6,,新闻联播精选,J52/6,1,,,,1,0,,,,,\r\n"
        "7,7-88888-010-2,已有的资料,J52/7,录像带,,,,1,0,,,,,\r\n"
        ",,,,,,,,,,,,,,\r\n");
    // Programmes name their item by the 序号 of its row in kItems. Rows 1, 2 and 3 are 红楼梦, 西游记 and
    // 三国演义, and row 4 is the duplicate within the file. One programme therefore follows a rejected
    // item and one follows a skipped item.
    static inline const QString kProgrammes = QStringLiteral(
        "序号,显示顺序,节目标题,片长(分钟)\r\n"
        "1,1,第一集,50\r\n"
        "1,2,第二集,50\r\n"
        "3,1,桃园结义,45\r\n"
        "2,1,大闹天宫,40\r\n"
        "4,1,重录的一集,50\r\n");

    // Created by init and destroyed by cleanup. The helpers above write into its folder.
    std::unique_ptr<TestWorld> world_;
};

void TestImport::spreadsheetListPreviewThenImport() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    // This existing item shares row 7's standard number, which makes row 7 a duplicate of a
    // database row.
    addExistingItem();
    ImportJob job(listOptions());

    const ImportSummary preview = job.preview();
    QCOMPARE(preview.items.description, QStringLiteral("GBK编码，逗号分隔"));
    // The trailing line of empty cells is not counted, so there are 7 rows. Rows 1, 2 and 6 are
    // accepted. Row 3 fails on the date 2003-13-45, and row 5 fails on the unknown type 蓝光碟. Row 4
    // repeats row 1's standard number and row 7 repeats the existing item's, so both are skipped.
    QCOMPARE(preview.items.rows, 7);
    QCOMPARE(preview.items.toAdd, 3);  // 红楼梦, 西游记, 新闻联播精选
    QCOMPARE(preview.items.rejected, 2);
    QCOMPARE(preview.duplicatesInFile, 1);
    QCOMPARE(preview.duplicatesInDatabase, 1);
    QCOMPARE(preview.duplicatesSkipped, 2);
    QCOMPARE(preview.unknownTypes, QStringList{QStringLiteral("蓝光碟")});
    QCOMPARE(preview.items.firstRows.size(), 7);
    const PreviewRow& first = preview.items.firstRows[0];
    QVERIFY(first.accepted());
    // The lower-case j52/1 is stored upper-cased, the price loses its ￥ sign, and the bare type
    // name 录像带 is stored with its code as 1:录像带.
    QCOMPARE(first.stored.value(int(ItemColumn::Bookno)), QStringLiteral("J52/1"));
    QCOMPARE(first.stored.value(int(ItemColumn::Price)), QStringLiteral("36.00"));
    QCOMPARE(first.stored.value(int(ItemColumn::Jiezhi)), QStringLiteral("1:录像带"));
    const PreviewRow& wrongDate = preview.items.firstRows[2];
    QCOMPARE(wrongDate.failures.size(), 1);
    // Columns count from 0, so column 13 is 录入时间 and column 4 below is 媒体类型.
    QCOMPARE(wrongDate.failures[0].column, 13);
    QVERIFY(wrongDate.failures[0].reason.contains(QStringLiteral("2003-13-45")));
    QCOMPARE(preview.items.firstRows[3].duplicate, Duplicate::InFile);
    QCOMPARE(preview.items.firstRows[4].failures[0].column, 4);
    QCOMPARE(preview.items.firstRows[6].duplicate, Duplicate::InDatabase);
    // Programmes of 三国演义 are rejected with it; those of the skipped duplicate are skipped.
    QCOMPARE(preview.programmes.rows, 4);
    // Of the five programme lines, the one for skipped row 4 is not counted. 第一集, 第二集 and 大闹天宫 are
    // added, and 桃园结义 is rejected along with row 3.
    QCOMPARE(preview.programmes.toAdd, 3);
    QCOMPARE(preview.programmes.rejected, 1);
    QCOMPARE(count("lib_bianma"), 1);  // a preview writes nothing

    // The operator's code and name and the run date fill 编目人 and 录入时间 only where a row leaves them
    // empty, as row 6 shows below.
    const ImportSummary done =
        job.run({QStringLiteral("002"), QStringLiteral("李老师")}, QDate(2024, 3, 1));
    QVERIFY(done.written);
    QCOMPARE(done.items.toAdd, preview.items.toAdd);
    QCOMPARE(done.items.rejected, preview.items.rejected);
    QCOMPARE(count("lib_bianma"), 4);
    QCOMPARE(count("lib_jiemu"), 3);

    // The indexes below follow this column list: 3 is bm_bookno, 7 bm_summaary, 9 bm_date and 10
    // bm_pdate.
    QSqlQuery q(
        QStringLiteral(
            "select "
            "bm_code,bm_jiezhi,bm_bookid,bm_bookno,bm_price,bm_number,bm_long,bm_summaary,bm_user,"
            "bm_date,bm_pdate from lib_bianma where bm_code>1 order by bm_code"),
        QSqlDatabase::database(QStringLiteral("LibDB")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);  // codes from the counter, as one block
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(3).toString().trimmed(), QStringLiteral("J52/1"));
    QCOMPARE(q.value(4).toDouble(), 36.0);
    QCOMPARE(q.value(5).toInt(), 2);
    QCOMPARE(q.value(6).toInt(), 600);
    // The quoted summary keeps the CRLF line break that sat inside its cell.
    QCOMPARE(q.value(7).toString(), QStringLiteral("第一集至第六集\r\n共两盘"));
    QCOMPARE(q.value(8).toString().trimmed(), QStringLiteral("001 张老师"));
    QCOMPARE(q.value(9).toDateTime().date(), QDate(2003, 5, 12));
    QVERIFY(q.next());
    // Row 2's lower-case x in the standard number is stored upper-case. Its date 2003/5/13 is read
    // as a date, while its publish date 1986.10 stays as the text it was.
    QCOMPARE(q.value(2).toString().trimmed(), QStringLiteral("7-88888-002-X"));
    QCOMPARE(q.value(9).toDateTime().date(), QDate(2003, 5, 13));
    QCOMPARE(q.value(10).toString().trimmed(), QStringLiteral("1986.10"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 4);
    QCOMPARE(q.value(8).toString().trimmed(),
             QStringLiteral("002 李老师"));  // unmapped: the operator
    QCOMPARE(q.value(9).toDateTime().date(), QDate(2024, 3, 1));
    QVERIFY(!q.next());
    // The three new items took codes 2, 3 and 4, so the counter now holds 5.
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(), 5);
    // 红楼梦 got code 2, and both of its programmes point to that code.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu where jm_code=2")).toInt(), 2);

    // The rejects file: the bad rows as they were, in GBK, with their reasons.
    QCOMPARE(done.items.rejectsPath, world_->dir() + QStringLiteral("/资料清单.rejects.csv"));
    // Lines are split on CRLF with empty parts dropped. Neither rejected row has a line break
    // inside a cell, so three lines mean the header plus two rows.
    const QStringList rejected =
        readGbk(done.items.rejectsPath).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rejected.size(), 3);
    // The header gains an extra last column that holds each row's reason.
    QVERIFY(rejected[0].endsWith(QStringLiteral(",编目人,不能导入的原因")));
    QVERIFY(rejected[1].startsWith(QStringLiteral("3,7-88888-003-8,三国演义,")));
    QVERIFY(rejected[1].contains(QStringLiteral("不是日期")));
    QVERIFY(rejected[2].startsWith(QStringLiteral("5,7-88888-009-9,水浒传,")));
    QVERIFY(rejected[2].contains(QStringLiteral("蓝光碟")));
    const QString programmeRejects = readGbk(done.programmes.rejectsPath);
    QVERIFY(programmeRejects.contains(QStringLiteral("桃园结义")));
    QVERIFY(!programmeRejects.contains(QStringLiteral("第一集")));
}

void TestImport::duplicatesAddedAndNewTypeAccepted() {
    world_->openDatabase();
    addExistingItem();
    ImportOptions options = listOptions();
    // Duplicates are added rather than skipped, and 蓝光碟 is accepted as a new type. Rows 4, 5 and 7
    // therefore join rows 1, 2 and 6 for six items, and only row 3 is rejected.
    options.addDuplicates = true;
    options.newTypes = {QStringLiteral("蓝光碟")};
    ImportJob job(options);
    const ImportSummary done = job.run({}, QDate(2024, 3, 1));
    QCOMPARE(done.items.toAdd, 6);
    QCOMPARE(done.items.rejected, 1);
    QCOMPARE(done.typesAdded, 1);
    QCOMPARE(scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id=10"))
                 .toString()
                 .trimmed(),
             QStringLiteral("蓝光碟"));
    QCOMPARE(
        scalar(QStringLiteral("select bm_jiezhi from lib_bianma where bm_name='水浒传'")).toInt(),
        10);
    // The existing item plus six new ones gives 7. The four programmes are those of row 1 (two),
    // row 2 and row 4, while row 3's stays out.
    QCOMPARE(count("lib_bianma"), 7);
    QCOMPARE(count("lib_jiemu"), 4);
}

void TestImport::programmesKeyedByStandardNumber() {
    world_->openDatabase();
    ImportOptions o;
    // Both files are headed by 标准编号. With programmeKeyIsBookid set below, programmes are matched
    // to items by that column instead of by row number.
    o.itemsPath = writeGbk(QStringLiteral("items.csv"),
                           QStringLiteral("标准编号,媒体名称,媒体类型\n7-1,甲,1\n7-2,乙,1\n"));
    // The first programme's link is 107 characters long, and that programme is still the one
    // stored. 7-9 matches no item, so its programme is the one rejected.
    o.programmesPath =
        writeGbk(QStringLiteral("programmes.csv"),
                 QStringLiteral("标准编号,节目标题,节目链接网址\n7-2,乙的节目,http://") +
                     QString(100, QLatin1Char('a')) + QStringLiteral("\n7-9,没有主人,\n"));
    o.programmeKeyIsBookid = true;
    const ImportSummary done = ImportJob(o).run({}, QDate(2024, 3, 1));
    QCOMPARE(done.programmes.toAdd, 1);
    QCOMPARE(done.programmes.rejected, 1);
    QCOMPARE(
        scalar(QStringLiteral("select bm_name from lib_bianma,lib_jiemu where bm_code=jm_code"))
            .toString()
            .trimmed(),
        QStringLiteral("乙"));
}

// The record panel's rules, and what an import accepts beyond them.
void TestImport::rowRules_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");  // empty: accepted
    // 41 copies of one CJK character take 82 bytes in GBK, two more than the 80 the message
    // allows.
    const QString title41 = QString(41, QChar(0x6587));
    QTest::newRow("price with currency") << QStringLiteral("甲,1,￥12.50,2,") << QString();
    // 12.505 has three decimals.
    QTest::newRow("price beyond fen")
        << QStringLiteral("甲,1,12.505元,2,") << QStringLiteral("价格最多两位小数");
    QTest::newRow("count not whole")
        << QStringLiteral("甲,1,1,2.5,") << QStringLiteral("数量必须是整数！");
    QTest::newRow("title too wide in GBK")
        << title41 + QStringLiteral(",1,1,1,")
        << QStringLiteral("媒体名称不能超过80个字节（一个汉字占两个字节）。");
    QTest::newRow("no type") << QStringLiteral("甲,,1,1,") << QStringLiteral("请选择媒体类型");
    QTest::newRow("unknown type code")
        << QStringLiteral("甲,77,1,1,") << QStringLiteral("媒体类型[77:]不存在");
    // Sixteen CJK characters take 32 bytes in GBK, more than the 30 allowed for 编目人.
    QTest::newRow("migrated cataloguer too wide")
        << QStringLiteral("甲,1,1,1,") + QString(16, QChar(0x5f20))
        << QStringLiteral("编目人不能超过30个字节");
}

void TestImport::rowRules() {
    QFETCH(QString, row);
    QFETCH(QString, reason);
    world_->openDatabase();
    ImportOptions o;
    // Each row fills 媒体名称, 媒体类型, 价格, 数量 and 编目人, in that order.
    o.itemsPath = writeGbk(QStringLiteral("rules.csv"),
                           QStringLiteral("媒体名称,媒体类型,价格,数量,编目人\n") + row + '\n');
    const ImportSummary preview = ImportJob(o).preview();
    QCOMPARE(preview.items.rows, 1);
    // QList::value returns a default PreviewRow when firstRows is empty, so a missing row fails
    // the checks below instead of indexing out of range.
    const QList<CellFailure>& failures = preview.items.firstRows.value(0).failures;
    if (reason.isEmpty()) {
        QVERIFY2(failures.isEmpty(), qPrintable(failures.value(0).reason));
        return;
    }
    // A bad row must carry exactly one failure, so the rule under test is the only one broken.
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures[0].reason.contains(reason), qPrintable(failures[0].reason));
}

void TestImport::filesRefusedWhole_data() {
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("message");
    QTest::newRow("ragged row, more cells")
        << QStringLiteral("媒体名称,媒体类型\n甲,1\n乙,1,多出来的\n")
        << QStringLiteral("第3行有3列");
    QTest::newRow("ragged row, fewer cells")
        << QStringLiteral("媒体名称,媒体类型,价格\n甲,1,2\n乙,1\n")
        << QStringLiteral("第3行只有2列");
    QTest::newRow("header maps no column")
        << QStringLiteral("A,B\n甲,1\n") << QStringLiteral("没有能识别的列");
    QTest::newRow("no title column")
        << QStringLiteral("标准编号,媒体类型\n7-1,1\n") << QStringLiteral("没有“媒体名称”列");
    // Lines of nothing but separators count as empty, so this file has no content at all.
    QTest::newRow("only empty lines") << QStringLiteral("\n\n,,\n") << QStringLiteral("没有内容");
}

void TestImport::filesRefusedWhole() {
    QFETCH(QString, items);
    QFETCH(QString, message);
    world_->openDatabase();
    ImportOptions o;
    o.itemsPath = writeGbk(QStringLiteral("bad.csv"), items);
    // A refusal must come as an ImportError thrown from run; if run returns normally, the test
    // fails.
    try {
        ImportJob(o).run({}, QDate(2024, 3, 1));
        QFAIL("imported");
    } catch (const ImportError& e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
    QCOMPARE(count("lib_bianma"), 0);
    // The counter stays at 1 and no rejects file appears, so a refused file leaves nothing behind.
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(), 1);
    QVERIFY(!QFile::exists(rejectsPathFor(o.itemsPath)));
}

void TestImport::cancelOrRefusalLeavesDatabaseAsBefore() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    addExistingItem();
    {
        ImportJob job(listOptions());
        job.preview();
        // The first callback only sets writing, so the cancel falls on a later call once done is
        // above 0.
        bool writing = false;
        QVERIFY_THROWS_EXCEPTION(ImportCancelled,
                                 job.run({}, QDate(2024, 3, 1), [&](qint64 done, qint64) {
                                     // Cancel once the first rows are in.
                                     if (writing && done > 0) return false;
                                     writing = true;
                                     return true;
                                 }));
    }
    // The cancel came after rows had gone in, yet the existing item is the only one left. The
    // rejects file for the list's bad rows was not written either.
    QCOMPARE(count("lib_bianma"), 1);
    QCOMPARE(count("lib_jiemu"), 0);
    QVERIFY(!QFile::exists(world_->dir() + QStringLiteral("/资料清单.rejects.csv")));

    // refuse stays in force until the function returns, so the import below meets a failing insert
    // into lib_jiemu.
    RefusingTrigger refuse(backend, QStringLiteral("lib_jiemu"), QStringLiteral("INSERT"));
    try {
        ImportJob(listOptions()).run({}, QDate(2024, 3, 1));
        QFAIL("imported although the database refused");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("refused by trigger")), qPrintable(e.text()));
    }
    // The items of the refused run are gone as well, which shows that items and programmes share
    // one transaction.
    QCOMPARE(count("lib_bianma"), 1);
    QCOMPARE(count("lib_jiemu"), 0);
    QVERIFY(!QFile::exists(world_->dir() + QStringLiteral("/资料清单.rejects.csv")));
}

void TestImport::fileChangedAfterPreview() {
    world_->openDatabase();
    ImportOptions o = listOptions();
    ImportJob job(o);
    job.preview();
    // Rewrites the same file after the preview, changing one title from 红楼梦 to 红楼梦续. run must
    // notice the change.
    writeGbk(QStringLiteral("资料清单.csv"),
             QString(kItems).replace(QStringLiteral("红楼梦,"), QStringLiteral("红楼梦续,")));
    try {
        job.run({}, QDate(2024, 3, 1));
        QFAIL("imported a file that changed after its preview");
    } catch (const ImportError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("预览之后被改变")), qPrintable(e.text()));
    }
    QCOMPARE(count("lib_bianma"), 0);
}

void TestImport::fileChangedWhileRead_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << QStringLiteral("csv");
    QTest::newRow("xlsx") << QStringLiteral("xlsx");
}

// A file overwritten in place while the rows go in (same size, other bytes
// half-way): refused, nothing written, no rejects file.
void TestImport::fileChangedWhileRead() {
    QFETCH(QString, format);
    world_->openDatabase();
    // The 3000 items are exported and then deleted, so every row of the file is new to the
    // database.
    addNumberedItems(3000);
    ImportOptions o;
    o.itemsPath = world_->dir() + QStringLiteral("/list.") + format;
    exportCatalogue(
        {o.itemsPath,
         format == QLatin1String("xlsx") ? ExportOptions::Format::Xlsx : ExportOptions::Format::Csv,
         QStringLiteral("UTF-8"),
         {}});
    execDirect(QStringLiteral("delete from lib_bianma"));
    ImportJob job(o);
    QCOMPARE(job.preview().items.toAdd, 3000);
    bool changed = false;
    try {
        job.run({}, QDate(2024, 3, 1), [&](qint64 done, qint64 total) {
            // Only the first callback with done above 0 alters the file; every other call just
            // lets the run go on.
            if (changed || done == 0) return true;
            QFile file(o.itemsPath);
            // Opening with ReadWrite does not truncate, so the file keeps its size.
            if (!file.open(QIODevice::ReadWrite) || !file.seek(total * 3 / 4)) qFatal("open");
            // peek leaves the position at total*3/4, so the write replaces that same byte. A '7'
            // becomes '8' and any other byte becomes '7', so the content always differs.
            const QByteArray byte = file.peek(1);
            file.write(QByteArray(1, char(byte.at(0) == '7' ? '8' : '7')));
            changed = true;
            return true;
        });
        QFAIL("imported a file that changed while it was read");
    } catch (const ImportError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("改变")), qPrintable(e.text()));
    }
    // changed proves that the callback ran after rows were done and before the refusal.
    QVERIFY(changed);
    QCOMPARE(count("lib_bianma"), 0);
    QVERIFY(!QFile::exists(rejectsPathFor(o.itemsPath)));
}

void TestImport::rejectsOnAFullDisk_data() {
    QTest::addColumn<bool>("programmesFill");
    QTest::newRow("items' rejects fill the disk") << false;
    QTest::newRow("programmes' rejects fill it, after the items'") << true;
}

// The rejects file cannot be written: nothing goes into the database, no
// file is left half written, and the message says why.
void TestImport::rejectsOnAFullDisk() {
    QFETCH(bool, programmesFill);
    world_->openDatabase();
    const QString folder = world_->dir() + QStringLiteral("/disk");
    QVERIFY(QDir().mkdir(folder));
    // Mounts a small filesystem at folder; when that cannot be done, the test is skipped rather
    // than failed.
    SmallDisk disk(folder, 64);
    if (!disk.mounted()) QSKIP(qPrintable("cannot mount a small disk: " + disk.why()));
    // Rows rejected for a title wider than its column: each rejected row
    // is written back with its reason, so the rejects outgrow the file.
    QString wide;
    // The 300 wide lines go into whichever file programmesFill picks, and the other file gets none
    // of them.
    for (int i = 0; i < 300; ++i)
        wide += QStringLiteral("%1,%2,1\r\n").arg(i).arg(QString(50, QChar(0x6587)));
    ImportOptions o;
    o.itemsPath = folder + QStringLiteral("/items.csv");
    o.programmesPath = folder + QStringLiteral("/programmes.csv");
    QFile items(o.itemsPath), programmes(o.programmesPath);
    QVERIFY(items.open(QIODevice::WriteOnly) && programmes.open(QIODevice::WriteOnly));
    items.write(QStringLiteral("编号,媒体名称,媒体类型\r\n1,好的,1\r\n2,%1,1\r\n%2")
                    .arg(QString(50, QChar(0x6587)), programmesFill ? QString() : wide)
                    .toUtf8());
    programmes.write(QStringLiteral("编号,节目标题,显示顺序\r\n%1")
                         .arg(programmesFill ? wide : QString())
                         .toUtf8());
    items.close();
    programmes.close();
    try {
        ImportJob(o).run({}, QDate(2024, 3, 1));
        QFAIL("imported although the rejects could not be written");
    } catch (const ImportError& e) {
        // The message must carry the system's text for ENOSPC and name the rejects file.
        QVERIFY2(e.text().contains(qt_error_string(ENOSPC)), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("rejects.csv")), qPrintable(e.text()));
    }
    QCOMPARE(count("lib_bianma"), 0);
    QCOMPARE(count("lib_jiemu"), 0);
    // Only the two inputs remain, so no rejects file is left in the folder in either row,
    // including the items' file in the row where the programmes' rejects fill the disk.
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{QStringLiteral("items.csv"), QStringLiteral("programmes.csv")}));
}

// Another workstation imports while this import's rows are going in: each
// takes its own block of codes from the counter, and both lists arrive whole.
void TestImport::secondWorkstationImportsMeanwhile() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    // The worker program is found through LANYI_IMPORT_WORKER and takes the file to import as its
    // argument. The test expects it to print 150, the number of items it added.
    const QString worker = qEnvironmentVariable("LANYI_IMPORT_WORKER");
    QVERIFY2(QFile::exists(worker), "importworker not built");
    world_->openDatabase(backend);
    // ours holds items 1 to 200 and theirs holds 1001 to 1150. Both are exported and then deleted,
    // so the database starts empty with the counter untouched.
    addNumberedItems(200);
    const QString ours = world_->dir() + QStringLiteral("/ours.csv");
    exportCatalogue({ours, ExportOptions::Format::Csv, QStringLiteral("UTF-8"), {}});
    execDirect(QStringLiteral("delete from lib_bianma"));
    addNumberedItems(150, 1001);
    const QString theirs = world_->dir() + QStringLiteral("/theirs.csv");
    exportCatalogue({theirs, ExportOptions::Format::Csv, QStringLiteral("UTF-8"), {}});
    execDirect(QStringLiteral("delete from lib_bianma"));

    ImportOptions o;
    o.itemsPath = ours;
    ImportJob job(o);
    job.preview();
    QProcess other;
    bool started = false;
    // This import's operator is ws1 一号机, so the block check at the end can tell its rows from the
    // worker's.
    job.run({QStringLiteral("ws1"), QStringLiteral("一号机")}, QDate(2024, 3, 1),
            [&](qint64 done, qint64) {
                // The worker starts at the first callback after rows are in, so the two imports
                // overlap.
                if (done > 0 && !started) {
                    started = true;
                    other.start(worker, {theirs});
                    // Long enough for a server to let it finish; an embedded
                    // database holds it until this import is in.
                    other.waitForFinished(3000);
                }
                return true;
            });
    QVERIFY(started);
    // If the three-second wait ended with the worker still running, it gets up to a minute more
    // now that this import has finished.
    QVERIFY(other.state() == QProcess::NotRunning || other.waitForFinished(60000));
    QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
    QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("150"));
    // 200 plus 150 items all have distinct codes, and the counter stands one past the 350 codes
    // handed out. For example, codes 1 to 200 for ws1 give max-min+1 = 200, matching its count.
    QCOMPARE(count("lib_bianma"), 350);
    QCOMPARE(scalar(QStringLiteral("select count(distinct bm_code) from lib_bianma")).toInt(), 350);
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(), 351);
    // Each workstation's codes are one block.
    for (const char* user : {"ws1 一号机", "ws2 二号机"})
        QCOMPARE(scalar(QStringLiteral("select max(bm_code)-min(bm_code)+1 from lib_bianma "
                                       "where bm_user='%1'")
                            .arg(QString::fromUtf8(user)))
                     .toInt(),
                 scalar(QStringLiteral("select count(*) from lib_bianma where bm_user='%1'")
                            .arg(QString::fromUtf8(user)))
                     .toInt());
}

// A list longer than the rows the import sends at a time, with rejected
// rows among them: every accepted item in one block of codes, and every
// programme with its own item.
void TestImport::longListKeepsEachProgrammeWithItsItem() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    QString items = QStringLiteral("序号,媒体名称,媒体类型\r\n");
    QString programmes = QStringLiteral("序号,显示顺序,节目标题\r\n");
    int accepted = 0;
    int acceptedProgrammes = 0;
    // Every 7th line has no title and is rejected: 35 of 250, which leaves 215 items. Each item
    // has a 上集 line and each even item also has a 下集 line, 375 in all. The rejected items take 35
    // + 17 of those lines (17 being the multiples of 14), which leaves 323 programmes.
    for (int i = 1; i <= 250; ++i) {
        const bool rejected = i % 7 == 0;  // no title
        items += QStringLiteral("%1,%2,录像带\r\n")
                     .arg(i)
                     .arg(rejected ? QString() : QStringLiteral("第%1项").arg(i));
        programmes += QStringLiteral("%1,1,第%1项上集\r\n").arg(i);
        if (i % 2 == 0) programmes += QStringLiteral("%1,2,第%1项下集\r\n").arg(i);
        if (rejected) continue;
        ++accepted;
        acceptedProgrammes += i % 2 == 0 ? 2 : 1;
    }
    ImportOptions o;
    o.itemsPath = writeGbk(QStringLiteral("长清单.csv"), items);
    o.programmesPath = writeGbk(QStringLiteral("长清单节目.csv"), programmes);
    const ImportSummary s =
        ImportJob(o).run({QStringLiteral("ws1"), QStringLiteral("一号机")}, QDate(2024, 3, 1));
    QCOMPARE(s.items.toAdd, accepted);
    QCOMPARE(s.programmes.toAdd, acceptedProgrammes);
    QCOMPARE(count("lib_bianma"), accepted);
    QCOMPARE(count("lib_jiemu"), acceptedProgrammes);
    // The 215 accepted items sit among 35 rejected rows, yet their codes have no gaps: max-min+1
    // is 215.
    QCOMPARE(scalar(QStringLiteral("select max(bm_code)-min(bm_code)+1 from lib_bianma")).toInt(),
             accepted);
    // A programme counts only if its title is its item's name plus 上集 for order 1 or 下集 otherwise.
    // A programme attached to a neighbouring item would therefore not match.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu j join lib_bianma b on "
                                   "b.bm_code=j.jm_code where j.jm_title=b.bm_name||"
                                   "case j.jm_order when 1 then '上集' else '下集' end"))
                 .toInt(),
             acceptedProgrammes);
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
