// MARC records: the mapping in both flavours, export and import through the
// import pipeline, and the files that are broken.
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "data/mediarecordtype.h"
#include "exchange/exporter.h"
#include "exchange/importerror.h"
#include "exchange/importjob.h"
#include "exchange/marcio.h"
#include "exchange/marcmapping.h"
#include "support/testsupport.h"

// Tests MARC export and import in both the MARC 21 and CNMARC flavours, in ISO 2709 and MARCXML
// form. fillCatalogue writes items and programmes straight into the open test database, and
// catalogue() reads them back as comparable text, so roundTrip can export one database, import
// into a fresh one, and compare the two snapshots. Every file the export writes is also checked by
// the external yaz-marcdump tool. The other tests build MarcItem or MarcRecord values directly or
// write raw bytes, then check the record type mapping, the schema upgrade, records from other
// catalogues, the refusal of broken files, ISO 2709 length limits, title truncation and MARC-8
// input. Both helpers need a database already opened through TestWorld.
class TestMarc : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void recordCarriesTypeAndFixedFields_data();
    void recordCarriesTypeAndFixedFields();
    void recordTypeByName_data();
    void recordTypeByName();
    void recordTypeColumnAddedToOlderDatabase();
    void otherCataloguesRecords();
    void brokenFilesRefusedWhole_data();
    void brokenFilesRefusedWhole();
    void longestRecord();
    void longTitleCutAndReported();
    void marc8Record();

private:
    static void fillCatalogue();
    static QStringList catalogue();
};

namespace {

// Makes an SQL string literal by doubling each single quote and wrapping the result in quotes. The
// copy is needed because QString::replace changes the string in place.
QString quoted(const QString& text) {
    QString q = text;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// The nine texts must come in the column order of bm_bookid through bm_summaary; each is quoted
// and joined into the single %3 placeholder. The cataloguing date and cataloguer are fixed, and
// catalogue() leaves both out.
void addItem(int code, int type, const QStringList& texts, int number, double price, int minutes) {
    // texts: bookid, name, bookno, author, publish, pdate, subject, link, summary
    QStringList values;
    for (const QString& t : texts) values << quoted(t);
    execDirect(QStringLiteral("insert into lib_bianma(bm_code,bm_jiezhi,bm_bookid,bm_name,"
                              "bm_bookno,bm_author,bm_publish,bm_pdate,bm_subject,bm_link,"
                              "bm_summaary,bm_number,bm_price,bm_long,bm_date,bm_user) "
                              "values(%1,%2,%3,%4,%5,%6,'2020-03-04','001 张老师')")
                   .arg(code)
                   .arg(type)
                   .arg(values.join(QLatin1Char(',')))
                   .arg(number)
                   .arg(price)
                   .arg(minutes));
}

void addProgramme(int item, int order, const QString& title, int minutes, const QString& link) {
    execDirect(QStringLiteral("insert into lib_jiemu(jm_code,jm_order,jm_title,jm_long,jm_link) "
                              "values(%1,%2,%3,%4,%5)")
                   .arg(item)
                   .arg(order)
                   .arg(quoted(title))
                   .arg(minutes)
                   .arg(quoted(link)));
}

// Any failure to open the file or to write every byte aborts the whole test run through qFatal,
// not just the current test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("write");
}

// What yaz-marcdump says about a file: its exit code and anything it warns.
QString yazMarcdump(const QString& path, MarcSyntax syntax) {
    // Returns an empty string only when the tool exits with 0, prints nothing on stderr and flags
    // no line, so callers can QCOMPARE the result against QString().
    QProcess dump;
    QStringList arguments;
    // ISO 2709 is the tool's default input; MARCXML has to be named.
    if (syntax == MarcSyntax::MarcXml)
        arguments << QStringLiteral("-i") << QStringLiteral("marcxml");
    arguments << QStringLiteral("-o") << QStringLiteral("line") << path;
    dump.start(QStringLiteral("yaz-marcdump"), arguments);
    // Also covers a tool that could not be started at all, since waitForFinished then returns
    // false; the non-empty text makes the caller's comparison fail.
    if (!dump.waitForFinished(60000)) return QStringLiteral("yaz-marcdump did not finish");
    const QString out = QString::fromUtf8(dump.readAllStandardOutput());
    QStringList problems;
    if (dump.exitCode() != 0) problems << QStringLiteral("exit %1").arg(dump.exitCode());
    problems << QString::fromUtf8(dump.readAllStandardError()).trimmed();
    // Its line output puts what it found wrong in a record into comment lines.
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('(')) || line.contains(QStringLiteral("<!--")))
            problems << line;
    // Drops the empty stderr entry and any blank lines, which would otherwise make a clean run
    // look like a problem.
    problems.removeAll(QString());
    return problems.join(QLatin1Char('\n'));
}

// A video item ('g'), catalogued on 2020-03-04, with two programmes of 45 and 50 minutes that add
// up to its 95-minute running time. recordCarriesTypeAndFixedFields relies on these values.
MarcItem sampleItem() {
    MarcItem item;
    item.bookid = QStringLiteral("7-88888-010-2");
    item.name = QStringLiteral("长江之歌");
    item.mediaType = QStringLiteral("DVD视频光盘");
    item.recordType = 'g';
    item.author = QStringLiteral("中央电视台");
    item.publish = QStringLiteral("中国国际电视总公司");
    item.pdate = QStringLiteral("2001年5月");
    item.number = QStringLiteral("2");
    item.price = QStringLiteral("45.00");
    item.runningTime = QStringLiteral("95");
    item.catalogued = QDate(2020, 3, 4);
    item.programmes = {{QStringLiteral("源头"), QStringLiteral("45"), QString()},
                       {QStringLiteral("入海"), QStringLiteral("50"), QString()}};
    return item;
}

}  // namespace

// Every media type, Chinese titles, programmes, both kinds of standard number.
void TestMarc::fillCatalogue() {
    // Adds a type id, 42, that exists only in this source database. roundTrip has to allow
    // creating it on import.
    execDirect(QStringLiteral("insert into lib_jiezhilx(jz_id,jz_type) values(42,'校本资源')"));
    // Ten types give items 11 to 20, each with two programmes. With the bare item 99 that makes
    // the 11 items and 20 programmes roundTrip expects.
    const QList<int> types{1, 2, 3, 4, 5, 6, 7, 8, 9, 42};
    int code = 10;
    for (const int type : types) {
        ++code;
        // Odd types get the ISBN-style number and even types the other form. The title, link and
        // summary carry full-width punctuation, quotes, angle brackets, an ampersand and a
        // newline, which MARCXML must escape and both syntaxes must carry back unchanged.
        addItem(code, type,
                {type % 2 ? QStringLiteral("7-5000-%1-X").arg(code)
                          : QStringLiteral("CN-A01-02-000%1-1").arg(code),
                 QStringLiteral("中国古典名著%1：红楼梦 (第%2版)").arg(type).arg(code),
                 QStringLiteral("J52/%1").arg(code), QStringLiteral("王扶林 导演"),
                 QStringLiteral("中国电视剧制作中心"), QStringLiteral("1987.%1").arg(type),
                 QStringLiteral("古典文学 电视剧"),
                 QStringLiteral("http://a.example/%1?x=1&y=2").arg(code),
                 QStringLiteral("第一行，\"引号\" <尖括号> & 和号\n第二行")},
                type % 3, type * 1.25, type * 30);
        // Gives the second programme zero minutes and an empty link, so empty programme fields
        // also make the round trip.
        addProgramme(code, 1, QStringLiteral("第一集 宝玉出家"), 45, QStringLiteral("http://p/1"));
        addProgramme(code, 2, QStringLiteral("第二集"), 0, QString());
    }
    // Bare: a title and a type, nothing else.
    addItem(99, 9,
            {QString(), QStringLiteral("空白"), QString(), QString(), QString(), QString(),
             QString(), QString(), QString()},
            0, 0, 0);
}

// Every item and its programmes as text, without what an import sets itself
// (code, cataloguing date and cataloguer) and the programmes' summaries,
// which records do not carry.
QStringList TestMarc::catalogue() {
    QStringList rows;
    // Reads through the named connection LibDB, which the execDirect and scalar helpers are
    // expected to share.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("LibDB"));
    // Sorting by name keeps the row order independent of the codes an import assigns.
    QSqlQuery items(QStringLiteral("select * from lib_bianma order by bm_name"), db);
    while (items.next()) {
        QStringList fields;
        const QSqlRecord r = items.record();
        for (int i = 0; i < r.count(); ++i) {
            const QString name = r.fieldName(i);
            if (name == QLatin1String("bm_code") || name == QLatin1String("bm_date") ||
                name == QLatin1String("bm_user"))
                continue;
            // The price is printed with two decimals, so type 9's 11.25 reads as "11.25" whatever
            // numeric form the backend returns. The type id is replaced by the type's name,
            // because an import may give a type such as 校本资源 a different id. Values are trimmed in
            // case the columns pad them.
            fields << (name == QLatin1String("bm_price")
                           ? QString::number(items.value(i).toDouble(), 'f', 2)
                       : name == QLatin1String("bm_jiezhi")
                           ? scalar(
                                 QStringLiteral("select jz_type from lib_jiezhilx where jz_id=%1")
                                     .arg(items.value(i).toInt()))
                                 .toString()
                                 .trimmed()
                           : items.value(i).toString().trimmed());
        }
        // A second query object, so the items query keeps its position.
        QSqlQuery programmes(db);
        programmes.exec(QStringLiteral("select jm_order,jm_title,jm_long,jm_link from lib_jiemu "
                                       "where jm_code=%1 order by jm_order")
                            .arg(items.value(QStringLiteral("bm_code")).toInt()));
        // Only order, title, length and link are kept, four values per programme.
        while (programmes.next())
            for (int i = 0; i < 4; ++i) fields << programmes.value(i).toString().trimmed();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

void TestMarc::roundTrip_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<MarcFlavour>("flavour");
    QTest::addColumn<MarcSyntax>("syntax");
    // Two backends, two flavours and two syntaxes give eight rows.
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString b = QString::fromLatin1(backend);
        QTest::addRow("%s, MARC 21, ISO 2709", backend)
            << b << MarcFlavour::Marc21 << MarcSyntax::Iso2709;
        QTest::addRow("%s, MARC 21, MARCXML", backend)
            << b << MarcFlavour::Marc21 << MarcSyntax::MarcXml;
        QTest::addRow("%s, CNMARC, ISO 2709", backend)
            << b << MarcFlavour::Cnmarc << MarcSyntax::Iso2709;
        QTest::addRow("%s, CNMARC, MARCXML", backend)
            << b << MarcFlavour::Cnmarc << MarcSyntax::MarcXml;
    }
}

void TestMarc::roundTrip() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(MarcFlavour, flavour);
    QFETCH(MarcSyntax, syntax);
    LANYI_REQUIRE_SERVER(backend);
    QTemporaryDir files;
    // The non-ASCII file name checks that export and import handle such paths.
    const QString path = files.filePath(QStringLiteral("目录.mrc"));
    QStringList before;
    {
        TestWorld source;
        source.openDatabase(backend);
        fillCatalogue();
        before = catalogue();
        ExportOptions options;
        options.path = path;
        options.format = ExportOptions::Format::Marc;
        options.marcFlavour = flavour;
        options.marcSyntax = syntax;
        const ExportResult written = exportCatalogue(options);
        // The counts follow from fillCatalogue: 10 typed items plus item 99, and 2 programmes for
        // each of the 10.
        QCOMPARE(written.items, 11);
        QCOMPARE(written.programmes, 20);
    }
    QCOMPARE(yazMarcdump(path, syntax), QString());

    TestWorld target;
    target.openDatabase(backend);
    ImportOptions options;
    options.itemsPath = path;
    // Allows the import to create the type that exists only in the source database.
    options.newTypes = {QStringLiteral("校本资源")};
    ImportJob job(options);
    const ImportSummary preview = job.preview();
    QCOMPARE(preview.items.rejected, 0);
    QCOMPARE(preview.items.withUnmapped, 0);
    // The preview has to recognise which flavour the file uses from its content alone, since the
    // options do not name it.
    QVERIFY2(preview.items.description.contains(flavour == MarcFlavour::Marc21
                                                    ? QStringLiteral("MARC 21")
                                                    : QStringLiteral("CNMARC")),
             qPrintable(preview.items.description));
    const ImportSummary done =
        job.run({QStringLiteral("001"), QStringLiteral("张老师")}, QDate(2030, 1, 1));
    QCOMPARE(done.items.toAdd, 11);
    QCOMPARE(done.programmes.toAdd, 20);
    QCOMPARE(catalogue(), before);
}

void TestMarc::recordCarriesTypeAndFixedFields_data() {
    QTest::addColumn<char>("kind");
    QTest::addColumn<MarcFlavour>("flavour");
    QTest::addColumn<QString>("leader06");
    QTest::addColumn<QString>("codedTag");
    QTest::addColumn<QString>("codedStart");
    // Each row gives the item kind, the flavour, the expected leader byte 06, and the coded field
    // whose data (or subfield $a) must start with the given text. For MARC 21 video the expected
    // 008 start lines up with sampleItem: 200304 from 2020-03-04, 2001 from the publication date
    // and 095 from 95 minutes.
    QTest::newRow("video, MARC 21") << 'g' << MarcFlavour::Marc21 << "g"
                                    << "008"
                                    << "200304s2001    xx 095";
    QTest::newRow("music, MARC 21") << 'j' << MarcFlavour::Marc21 << "j"
                                    << "007"
                                    << "su";
    QTest::newRow("spoken, MARC 21") << 'i' << MarcFlavour::Marc21 << "i"
                                     << "007"
                                     << "su";
    QTest::newRow("computer disc, MARC 21") << 'm' << MarcFlavour::Marc21 << "m"
                                            << "007"
                                            << "cu";
    QTest::newRow("kit, MARC 21") << 'o' << MarcFlavour::Marc21 << "o"
                                  << "007"
                                  << "ou";
    QTest::newRow("video, CNMARC") << 'g' << MarcFlavour::Cnmarc << "g"
                                   << "115"
                                   << "c095";
    QTest::newRow("music, CNMARC") << 'j' << MarcFlavour::Cnmarc << "j"
                                   << "126"
                                   << "|||";
    // In CNMARC the leader byte can differ from the kind: a computer disc 'm' becomes 'l', and kit
    // 'o' becomes 'm'.
    QTest::newRow("computer disc, CNMARC") << 'm' << MarcFlavour::Cnmarc << "l"
                                           << "135"
                                           << "|||";
    QTest::newRow("multimedia, CNMARC") << 'o' << MarcFlavour::Cnmarc << "m"
                                        << "100"
                                        << "20200304d2001";
}

void TestMarc::recordCarriesTypeAndFixedFields() {
    QFETCH(char, kind);
    QFETCH(MarcFlavour, flavour);
    QFETCH(QString, leader06);
    QFETCH(QString, codedTag);
    QFETCH(QString, codedStart);
    MarcItem item = sampleItem();
    item.recordType = kind;
    const MarcRecord record = recordOf(item, flavour);
    // Leader bytes 06 and 07 must be the type code followed by "m".
    QCOMPARE(record.leader.mid(6, 2), leader06 + QStringLiteral("m"));
    const MarcField* coded = record.field(codedTag);
    QVERIFY(coded);
    // Control fields such as 008 or 007 hold their data directly; the CNMARC coded fields are data
    // fields read through $a.
    const QString data = coded->isControl() ? coded->data : coded->subfield('a');
    QVERIFY2(data.startsWith(codedStart), qPrintable(data));
    // A MARC 21 008 field is 40 characters; CNMARC 100 $a is 36.
    if (codedTag == QLatin1String("008")) QCOMPARE(data.size(), 40);
    if (codedTag == QLatin1String("100")) QCOMPARE(data.size(), 36);
    // Read back from ISO 2709, the record is the item again.
    const MarcReading back = itemOf(Marc::fromIso2709(Marc::toIso2709(record)));
    QCOMPARE(back.flavour, flavour);
    QCOMPARE(back.item.recordType, kind);
    QCOMPARE(back.item.name, item.name);
    QCOMPARE(back.item.programmes.size(), 2);
    QCOMPARE(back.item.programmes[1].runningTime, QStringLiteral("50"));
    QCOMPARE(back.unmapped, QStringList());
}

void TestMarc::recordTypeByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<char>("kind");
    QTest::newRow("video tape") << "录像带" << 'g';
    QTest::newRow("audio tape") << "录音带" << 'i';
    QTest::newRow("music CD") << "CD激光唱盘" << 'j';
    QTest::newRow("VCD") << "VCD视频光盘" << 'g';
    QTest::newRow("DVD video") << "DVD视频光盘" << 'g';
    QTest::newRow("CD-ROM") << "CD-ROM光盘" << 'm';
    // Lower case is given on purpose. A name with DVD and ROM must map to a computer disc, while
    // DVD视频光盘 maps to video.
    QTest::newRow("DVD-ROM, not a video") << "dvd-rom光盘" << 'm';
    QTest::newRow("Blu-ray") << "蓝光光盘" << 'g';
    QTest::newRow("other") << "其他" << 'o';
    QTest::newRow("unknown word") << "校本资源" << 'o';
}

void TestMarc::recordTypeByName() {
    QFETCH(QString, name);
    QFETCH(char, kind);
    QCOMPARE(MediaRecordType::byName(name), kind);
    // A stored kind wins; anything else stored falls back to the name.
    QCOMPARE(MediaRecordType::of(QStringLiteral("j"), name), 'j');
    QCOMPARE(MediaRecordType::of(QStringLiteral("x"), name), kind);
}

// A database made before the column existed gets it at connection, with
// each type's kind by name, and stays a plain table the sqlite3 tool reads.
void TestMarc::recordTypeColumnAddedToOlderDatabase() {
    TestWorld world;
    const QString file = world.dir() + QStringLiteral("/old.db");
    {
        QSqlDatabase old =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(file);
        QVERIFY(old.open());
        QSqlQuery q(old);
        // The old database has only these two tables and no record type column.
        QVERIFY(q.exec(QStringLiteral("create table lib_bianmaid (id_id integer)")));
        QVERIFY(
            q.exec(QStringLiteral("create table lib_jiezhilx (jz_id integer not null primary key, "
                                  "jz_type varchar(20))")));
        // Two type names whose kinds by name are 'g' and 'j'.
        QVERIFY(q.exec(
            QStringLiteral("insert into lib_jiezhilx values (1,'录像带'),(3,'CD激光唱盘')")));
        MediaRecordType::ensureColumn(old, Dialect::Kind::Sqlite);
        // Runs a second time on the same connection, so the column must not be added twice.
        MediaRecordType::ensureColumn(old,
                                      Dialect::Kind::Sqlite);  // a second start changes nothing
        old.close();
    }
    // Removed only after the block has destroyed the QSqlDatabase object, as Qt requires for
    // removeDatabase.
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    QProcess sqlite;
    // The sqlite3 command-line tool joins id and kind, so the expected lines are "1g" and "3j".
    sqlite.start(QStringLiteral("sqlite3"),
                 {file, QStringLiteral("select jz_id||jz_marc from lib_jiezhilx order by jz_id")});
    QVERIFY(sqlite.waitForFinished());
    QCOMPARE(QString::fromUtf8(sqlite.readAllStandardOutput())
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({QStringLiteral("1g"), QStringLiteral("3j")}));
}

// Records made by other catalogues: ISBD punctuation, a subtitle, authors
// in headings, fields the mapping does not take (listed, not dropped).
void TestMarc::otherCataloguesRecords() {
    MarcRecord r;
    // A MARC 21 leader with type 'g' and a blank 008, as other catalogues send them.
    r.leader = QStringLiteral("00000cgm a2200000 a 4500");
    r.addControl(QStringLiteral("008"), QString(40, QLatin1Char(' ')));
    r.add(QStringLiteral("020"), QStringLiteral("  "),
          {{'a', QStringLiteral("9787799001234 (DVD)")}, {'c', QStringLiteral("¥38.00")}});
    r.add(QStringLiteral("040"), QStringLiteral("  "), {{'a', QStringLiteral("DLC")}});
    r.add(QStringLiteral("100"), QStringLiteral("1 "), {{'a', QStringLiteral("张艺谋,")}});
    // The ISBD marks " :" and " /" at the ends of $a and $b are tidied into "英雄 : 电影". The
    // bracketed $h becomes the media type without brackets.
    r.add(QStringLiteral("245"), QStringLiteral("10"),
          {{'a', QStringLiteral("英雄 :")},
           {'b', QStringLiteral("电影 /")},
           {'h', QStringLiteral("[videorecording]")}});
    // The place in $a has no mapped column and must be listed. The publisher and year lose their
    // trailing comma and full stop.
    r.add(QStringLiteral("264"), QStringLiteral(" 1"),
          {{'a', QStringLiteral("北京 :")},
           {'b', QStringLiteral("新画面影业,")},
           {'c', QStringLiteral("2002.")}});
    // The physical description gives both the number of pieces (1) and the running time (99).
    r.add(QStringLiteral("300"), QStringLiteral("  "),
          {{'a', QStringLiteral("1 videodisc (99 min.) :")}});
    // The contents note is split on " -- " into three programmes.
    r.add(QStringLiteral("505"), QStringLiteral("0 "),
          {{'a', QStringLiteral("序幕 -- 刺秦 -- 尾声")}});
    r.add(QStringLiteral("650"), QStringLiteral(" 0"),
          {{'a', QStringLiteral("武侠片")}, {'z', QStringLiteral("中国")}});
    const MarcReading reading = itemOf(Marc::fromIso2709(Marc::toIso2709(r)));
    const MarcItem& item = reading.item;
    QCOMPARE(item.bookid, QStringLiteral("9787799001234"));
    QCOMPARE(item.price, QStringLiteral("38.00"));
    QCOMPARE(item.name, QStringLiteral("英雄 : 电影"));
    QCOMPARE(item.mediaType, QStringLiteral("videorecording"));
    QCOMPARE(item.author, QStringLiteral("张艺谋"));
    QCOMPARE(item.publish, QStringLiteral("新画面影业"));
    QCOMPARE(item.pdate, QStringLiteral("2002"));
    QCOMPARE(item.number, QStringLiteral("1"));
    QCOMPARE(item.runningTime, QStringLiteral("99"));
    QCOMPARE(item.subject, QStringLiteral("武侠片"));
    QCOMPARE(item.programmes.size(), 3);
    QCOMPARE(item.programmes[1].title, QStringLiteral("刺秦"));
    // Unmapped data is reported by whole tag, or as tag$code for a single subfield, in tag order.
    QCOMPARE(reading.unmapped, QStringList({QStringLiteral("040"), QStringLiteral("264$a"),
                                            QStringLiteral("650$z")}));
}

void TestMarc::brokenFilesRefusedWhole_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("says");
    MarcItem item = sampleItem();
    // A valid MARC 21 record. Each broken case is cut or altered from it or from two copies of it.
    const QByteArray good = Marc::toIso2709(recordOf(item, MarcFlavour::Marc21));
    const QByteArray two = good + good;
    QTest::newRow("truncated record")
        << good.left(good.size() - 10) << QString() << "第1条记录（第1字节起）不完整";
    QByteArray longer = two;
    // Leader bytes 0-4 hold the record length in five digits. Claiming 7 bytes more makes the
    // first record run into the second.
    longer.replace(0, 5, QByteArray::number(good.size() + 7).rightJustified(5, '0'));
    QTest::newRow("record length too long")
        << longer << QString() << "第1条记录（第1字节起）的长度不对";
    QByteArray shorter = two;
    // The second record's leader starts at good.size(); its length is set 3 bytes short.
    shorter.replace(good.size(), 5, QByteArray::number(good.size() - 3).rightJustified(5, '0'));
    QTest::newRow("second record's length too short") << shorter << QString() << "第2条记录";
    // The first directory entry: tag, length, start; its start past the end.
    QByteArray pastEnd = good;
    // The directory starts at byte 24, and each entry is a 3-byte tag, a 4-byte length and a
    // 5-byte start, so bytes 31-35 are the first entry's start.
    pastEnd.replace(24 + 7, 5, "90000");
    QTest::newRow("directory points past the end")
        << pastEnd << QString() << "第1条记录（第1字节起）：";
    QByteArray noLength = good;
    // Letters in the second record's length field.
    noLength.replace(0, 5, "00a12");
    QTest::newRow("leader without a length") << (good + noLength) << QString() << "第2条记录";
    QTest::newRow("unknown character set")
        << good << QStringLiteral("klingon-8") << "不认识的字符集“klingon-8”";
    // Ends inside an open datafield, so the XML is not well formed.
    QTest::newRow("MARCXML not well formed") << QByteArray(
                                                    "<collection><record><leader>00000ngm a2200000 "
                                                    "c 4500</leader><datafield tag=\"245\">")
                                             << QString() << "MARCXML";
}

void TestMarc::brokenFilesRefusedWhole() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, says);
    TestWorld world;
    world.openDatabase();
    const QString path = world.dir() + QStringLiteral("/bad.mrc");
    writeAll(path, bytes);
    ImportOptions options;
    options.itemsPath = path;
    options.itemsRead.encoding = encoding;
    try {
        // Even when the first record is good, the error must come before anything is stored, which
        // the row count checks below.
        ImportJob(options).run({}, QDate(2030, 1, 1));
        QFAIL("the file was taken");
    } catch (const ImportError& e) {
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
    }
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_bianma")).toInt(), 0);
}

// ISO 2709 gives a record's length in five digits and a field's in four.
// YAZ writes records up to 99 997 bytes; one that needs more is refused by
// the export, which names the item; a record of 99 999 bytes from another
// system is read.
void TestMarc::longestRecord() {
    MarcItem item = sampleItem();
    // 1900 programmes make the record large enough for the summary to carry it to the limit.
    for (int i = 0; i < 1900; ++i)
        item.programmes << MarcItem::Programme{
            QStringLiteral("第%1集").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("30"),
            QStringLiteral("http://p/%1").arg(i)};
    item.summary = QString(1000, QLatin1Char('x'));
    // Measures everything except the summary by building the record with a 1000-byte summary and
    // subtracting those bytes.
    const int overhead = int(Marc::toIso2709(recordOf(item, MarcFlavour::Marc21)).size()) - 1000;
    // Sizes the summary so that the whole record is kMaxIso2709Length - 2 bytes, the 99 997 that
    // the comment above gives.
    item.summary = QString(Marc::kMaxIso2709Length - 2 - overhead, QLatin1Char('x'));
    const QByteArray longest = Marc::toIso2709(recordOf(item, MarcFlavour::Marc21));
    QCOMPARE(longest.size(), Marc::kMaxIso2709Length - 2);
    item.summary += QLatin1Char('x');
    // One byte more must be refused by the export.
    QVERIFY_THROWS_EXCEPTION(ImportError, Marc::toIso2709(recordOf(item, MarcFlavour::Marc21)));

    // Two bytes more in the last field, as another system may write it.
    QByteArray fullest = longest;
    // Leader bytes 12-16 give the base address of the data. The directory fills bytes 24 up to the
    // byte before it, where its terminator sits, in 12-byte entries.
    const int entries = (fullest.mid(12, 5).toInt() - 24 - 1) / 12;
    const int last = 24 + (entries - 1) * 12;
    // Bytes 3-6 of an entry are the field length in four digits.
    const int length = fullest.mid(last + 3, 4).toInt() + 2;
    // Inserts before the final field terminator and record terminator, so the bytes join the last
    // field's data.
    fullest.insert(fullest.size() - 2, "yy");
    fullest.replace(last + 3, 4, QByteArray::number(length).rightJustified(4, '0'));
    // The record is now 99 999 bytes, which still fits in the five-digit length.
    fullest.replace(0, 5, QByteArray::number(fullest.size()));
    QCOMPARE(fullest.size(), Marc::kMaxIso2709Length);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fullest.mrc"));
    writeAll(path, fullest);
    QCOMPARE(yazMarcdump(path, MarcSyntax::Iso2709), QString());
    // An empty encoding, as brokenFilesRefusedWhole passes for files with no encoding chosen.
    Marc::FileReader reader(path, QString());
    MarcRecord read;
    QVERIFY(reader.next(read));
    // The summary is the last field, so it keeps the two added bytes.
    QVERIFY(itemOf(read).item.summary.endsWith(QStringLiteral("xyy")));

    TestWorld world;
    world.openDatabase();
    // A summary at kMaxFieldLength, which the expected message reports as too long for field 520
    // in ISO 2709.
    execDirect(
        QStringLiteral(
            "insert into lib_bianma(bm_code,bm_jiezhi,bm_name,bm_summaary) values(1,1,'长',%1)")
            .arg(quoted(QString(Marc::kMaxFieldLength, QLatin1Char('x')))));
    ExportOptions options;
    options.path = world.dir() + QStringLiteral("/long.mrc");
    options.format = ExportOptions::Format::Marc;
    try {
        exportCatalogue(options);
        QFAIL("a field over the limit was written");
    } catch (const ImportError& e) {
        // The error must name the item by title and code, and point to MARCXML.
        QVERIFY2(e.text().contains(QStringLiteral("资料“长”（编号1）：520字段长")),
                 qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("MARCXML")), qPrintable(e.text()));
    }
    // A refused export must leave no file behind.
    QVERIFY(!QFile::exists(options.path));
    options.marcSyntax = MarcSyntax::MarcXml;
    // The same export succeeds in MARCXML, which has no such length fields.
    QCOMPARE(exportCatalogue(options).items, 1);
}

// A title longer than the column is cut on a whole character and the
// preview says so; the record is taken.
void TestMarc::longTitleCutAndReported() {
    TestWorld world;
    world.openDatabase();
    MarcItem item = sampleItem();
    // Here the byte count takes two bytes per Chinese character: 49 × 2 + 1 = 99. Keeping 39
    // Chinese characters and the "a" gives 79, because the next character would not fit whole, so
    // the cut falls one byte short.
    item.name = QString(39, QChar(0x4e2d)) + QStringLiteral("a") + QString(10, QChar(0x6587));
    const QString path = world.dir() + QStringLiteral("/long.xml");
    writeAll(path, Marc::marcXmlCollection(Marc::toMarcXml(recordOf(item, MarcFlavour::Cnmarc))));
    ImportOptions options;
    options.itemsPath = path;
    ImportJob job(options);
    const ImportSummary preview = job.preview();
    QCOMPARE(preview.items.rejected, 0);
    // The truncation note is counted among records with unmapped data, yet the record is not
    // rejected.
    QCOMPARE(preview.items.withUnmapped, 1);
    QVERIFY2(preview.items.firstRows.first().notes.join(QString()).contains(
                 QStringLiteral("媒体名称超长，已截断为79字节（原有99字节）")),
             qPrintable(preview.items.firstRows.first().notes.join(QString())));
    // No cataloguer is given; the stored name is the cut one.
    job.run({}, QDate(2030, 1, 1));
    QCOMPARE(scalar(QStringLiteral("select bm_name from lib_bianma")).toString().trimmed(),
             QString(39, QChar(0x4e2d)) + QStringLiteral("a"));
}

// A MARC 21 record in MARC-8 (as older servers send them) is recognised
// and converted by YAZ.
void TestMarc::marc8Record() {
    MarcItem item = sampleItem();
    item.name = QStringLiteral("Café Müller 长江");
    const QByteArray utf8 = Marc::toIso2709(recordOf(item, MarcFlavour::Marc21));
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("utf8.mrc")), utf8);
    QProcess convert;
    // yaz-marcdump converts UTF-8 to MARC-8, sets leader byte 9 to a blank (code 32) and writes
    // ISO 2709 to stdout.
    convert.start(
        QStringLiteral("yaz-marcdump"),
        {QStringLiteral("-f"), QStringLiteral("utf-8"), QStringLiteral("-t"),
         QStringLiteral("marc8"), QStringLiteral("-l"), QStringLiteral("9=32"),
         QStringLiteral("-o"), QStringLiteral("marc"), dir.filePath(QStringLiteral("utf8.mrc"))});
    QVERIFY(convert.waitForFinished());
    const QByteArray marc8 = convert.readAllStandardOutput();
    // In MARC 21 a blank at leader byte 9 marks MARC-8, as opposed to 'a' for Unicode.
    QCOMPARE(marc8.at(9), ' ');
    // Confirms the accented text really was re-encoded, so the test cannot pass by reading UTF-8.
    QVERIFY(!marc8.contains(QStringLiteral("Café").toUtf8()));
    QString used;
    // No encoding is given; the reader reports in used the one it detected.
    const MarcReading back = itemOf(Marc::fromIso2709(marc8, QString(), &used));
    QCOMPARE(used, QStringLiteral("marc8"));
    QCOMPARE(back.item.name, item.name);
}

QTEST_MAIN(TestMarc)
#include "tst_marc.moc"
