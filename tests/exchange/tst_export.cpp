// Exporting the catalogue and reading the export back.
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "exchange/exporter.h"
#include "exchange/importjob.h"
#include "exchange/textencoding.h"
#include "support/testsupport.h"

class TestExport : public QObject {
    Q_OBJECT

private slots:
    void exportReadsBackEqual_data();
    void exportReadsBackEqual();
    void selectionAndFormulaCells();

private:
    static void fillCatalogue(bool withCharactersGbkLacks);
    static QStringList catalogue();
};

namespace {

// Wraps text as an SQL string literal and doubles each single quote inside it. For example, '=引号开头
// becomes '''=引号开头', and an empty QString becomes ''.
QString quoted(const QString& text) {
    QString q = text;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// Inserts one item through literal SQL. The ten texts fill the ten text columns in the order
// listed below, and the numbers come from code: code 5 gets bm_number 5%3+1 = 3 and bm_long 50,
// and code 12 gets bm_number 1 and bm_long 120.
void addItem(int code, int type, const QStringList& texts, double price, const QString& date) {
    // texts: bookid, name, bookno, author, publish, pdate, subject, link, summary, user
    QStringList values;
    for (const QString& t : texts) values << quoted(t);
    // The joined texts fill %3 as one run of ten literals. The statement therefore lists sixteen
    // values for the sixteen columns.
    execDirect(
        QStringLiteral("insert into lib_bianma(bm_code,bm_jiezhi,bm_bookid,bm_name,bm_bookno,"
                       "bm_author,bm_publish,bm_pdate,bm_subject,bm_link,bm_summaary,bm_user,"
                       "bm_number,bm_price,bm_long,bm_date) values(%1,%2,%3,%4,%5,%6,'%7')")
            .arg(code)
            .arg(type)
            .arg(values.join(QLatin1Char(',')))
            .arg(code % 3 + 1)
            .arg(price)
            .arg(code * 10)
            .arg(date));
}

void addProgramme(int item, int order, const QString& title, const QString& summary) {
    execDirect(QStringLiteral(
                   "insert into lib_jiemu(jm_code,jm_order,jm_title,jm_long,jm_link,jm_summaary) "
                   "values(%1,%2,%3,%4,'http://x/%2',%5)")
                   .arg(item)
                   .arg(order)
                   .arg(quoted(title))
                   .arg(order * 5)
                   .arg(quoted(summary)));
}

}  // namespace

// Builds a catalogue that is hard to export. Item 5 has a comma inside its link and a summary with
// a Chinese comma, quotes and a line break. Item 9 has cells starting with =, -, +, @ and an
// apostrophe, plus a tab and a semicolon, and it uses type 42. Item 12 leaves most texts empty.
// The flag puts two characters GBK cannot encode into item 9's summary.
void TestExport::fillCatalogue(bool withCharactersGbkLacks) {
    // A new database has no type 42, so an import of this catalogue must be told to accept 校本光盘 as
    // a new type.
    execDirect(QStringLiteral("insert into lib_jiezhilx(jz_id,jz_type) values(42,'校本光盘')"));
    addItem(
        5, 1,
        {QStringLiteral("7-5000-1"), QStringLiteral("红楼梦"), QStringLiteral("J52/1"),
         QStringLiteral("王扶林"), QStringLiteral("中国电视剧制作中心"), QStringLiteral("1987年"),
         QStringLiteral("古典文学"), QStringLiteral("http://a.example/1?x=1,2"),
         QStringLiteral("第一行，\"引号\"\n第二行"), QStringLiteral("001 张老师")},
        36.5, QStringLiteral("2003-05-12"));
    addItem(9, 42,
            {QString(), QStringLiteral("=HYPERLINK(\"http://evil\")"), QStringLiteral("-3"),
             QStringLiteral("+张三"), QStringLiteral("@出版社"), QStringLiteral("'=引号开头"),
             QStringLiteral("a;b\tc"), QString(),
             withCharactersGbkLacks ? QStringLiteral("含有😀和𠀀") : QStringLiteral("普通提要"),
             QStringLiteral("system 管理员")},
            0, QStringLiteral("2010-01-02"));
    addItem(12, 3,
            {QStringLiteral("7-5000-3"), QStringLiteral("三国演义"), QString(), QString(),
             QString(), QString(), QString(), QString(), QString(), QStringLiteral("002 李")},
            12.25, QStringLiteral("2024-02-29"));
    // Programme 2 of item 5 goes in before programme 1, so the read-back depends on jm_order and
    // not on insertion order.
    addProgramme(5, 2, QStringLiteral("第二集"), QStringLiteral("多行\n提要"));
    addProgramme(5, 1, QStringLiteral("第一集"), QString());
    addProgramme(9, 1, QStringLiteral("=1+1"), QStringLiteral("-"));
}

// Every item and its programmes as text, without the codes the counter gave.
QStringList TestExport::catalogue() {
    QStringList rows;
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("LibDB"));
    // Rows are sorted by bm_bookno, not bm_code, because an import hands out new codes; code order
    // could therefore differ between the two databases compared.
    QSqlQuery items(QStringLiteral("select * from lib_bianma order by bm_bookno"), db);
    while (items.next()) {
        QStringList fields;
        const QSqlRecord r = items.record();
        for (int i = 0; i < r.count(); ++i) {
            // bm_code is left out for the same reason, but the programmes below are still joined
            // through it.
            if (r.fieldName(i) == QLatin1String("bm_code")) continue;
            const QVariant v = items.value(i);
            // Puts values into one form so that backends and file formats compare equal. A date
            // keeps only its day (2003-05-12), a price gets two decimals (36.5 becomes 36.50), and
            // other values are trimmed.
            fields << (r.fieldName(i) == QLatin1String("bm_date")
                           ? v.toDateTime().date().toString(Qt::ISODate)
                       : r.fieldName(i) == QLatin1String("bm_price")
                           ? QString::number(v.toDouble(), 'f', 2)
                           : v.toString().trimmed());
        }
        QSqlQuery programmes(db);
        programmes.exec(
            QStringLiteral("select jm_order,jm_title,jm_long,jm_link,jm_summaary from lib_jiemu "
                           "where jm_code=%1 order by jm_order")
                .arg(items.value(QStringLiteral("bm_code")).toInt()));
        // Appends each programme's five fields, in jm_order, after its item's own fields, so one
        // row carries the item with its programmes.
        while (programmes.next())
            for (int i = 0; i < 5; ++i) fields << programmes.value(i).toString().trimmed();
        rows << fields.join(QLatin1Char('|'));
    }
    // The last entry is the type name for id 42, so a round trip must also keep 校本光盘.
    rows << scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id=42"))
                .toString()
                .trimmed();
    return rows;
}

// Two backends times three formats gives six rows. The xlsx rows carry an empty encoding.
void TestExport::exportReadsBackEqual_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("encoding");
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s, csv utf-8", backend)
            << QString::fromLatin1(backend) << int(ExportOptions::Format::Csv)
            << TextEncoding::kUtf8;
        QTest::addRow("%s, csv gbk", backend)
            << QString::fromLatin1(backend) << int(ExportOptions::Format::Csv)
            << TextEncoding::kGbk;
        QTest::addRow("%s, xlsx", backend)
            << QString::fromLatin1(backend) << int(ExportOptions::Format::Xlsx) << QString();
    }
}

void TestExport::exportReadsBackEqual() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(int, format);
    QFETCH(QString, encoding);
    LANYI_REQUIRE_SERVER(backend);
    QTemporaryDir files;
    const bool xlsx = format == int(ExportOptions::Format::Xlsx);
    const QString path =
        files.filePath(xlsx ? QStringLiteral("目录.xlsx") : QStringLiteral("目录.csv"));
    QStringList before;
    {
        // The source world lives only in this block, so it is destroyed before the target world
        // opens its database. The import then has nothing to go on but the exported file.
        TestWorld source;
        source.openDatabase(backend);
        // A GBK run gets no characters that GBK lacks, so nothing is replaced in any row and the
        // comparison at the end can demand exact equality.
        fillCatalogue(encoding != TextEncoding::kGbk);
        before = catalogue();
        const ExportResult written =
            exportCatalogue({path, ExportOptions::Format(format), encoding, {}});
        QCOMPARE(written.items, 3);
        QCOMPARE(written.programmes, 3);
        QCOMPARE(written.replaced, 0);
    }
    TestWorld target;
    target.openDatabase(backend);
    ImportOptions options;
    options.itemsPath = path;
    // An xlsx export keeps both lists in one workbook, with the items on the 资料 sheet. A CSV
    // export writes the programmes to a second file, whose path programmesPathFor derives from the
    // items path.
    options.programmesPath = xlsx ? path : programmesPathFor(path);
    if (xlsx) options.itemsRead.sheet = QStringLiteral("资料");
    options.newTypes = {QStringLiteral("校本光盘")};
    // The run date 2030-01-01 matches no stored date, so equal catalogues show that the dates were
    // read from the file.
    const ImportSummary done = ImportJob(options).run({}, QDate(2030, 1, 1));
    QCOMPARE(done.items.rejected, 0);
    QCOMPARE(done.items.toAdd, 3);
    QCOMPARE(done.programmes.toAdd, 3);
    QCOMPARE(catalogue(), before);
}

void TestExport::selectionAndFormulaCells() {
    TestWorld world;
    world.openDatabase();
    fillCatalogue(true);
    const QString path = world.dir() + QStringLiteral("/selected.csv");
    // The condition keeps items 9 and 12. Item 5 and its two programmes are left out, so only item
    // 9's programme is written.
    ExportOptions options{path,
                          ExportOptions::Format::Csv,
                          TextEncoding::kUtf8,
                          {QStringLiteral("where bm_code>=9")}};
    const ExportResult written = exportCatalogue(options);
    QCOMPARE(written.items, 2);
    QCOMPARE(written.programmes, 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A UTF-8 export starts with the byte order mark EF BB BF, followed by the Chinese header.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF编号,标准编号,媒体名称,"));
    const QString text = QString::fromUtf8(bytes);
    QVERIFY(!text.contains(QStringLiteral("红楼梦")));
    // A cell starting with =, -, + or @ gets a leading apostrophe, and one already starting with
    // an apostrophe gets a second. The HYPERLINK cell is also quoted, with its inner quotes
    // doubled. The commas around each cell make each match a whole cell.
    for (const char* cell : {",\"'=HYPERLINK(\"\"http://evil\"\")\",", ",'-3,", ",'+张三,",
                             ",'@出版社,", ",''=引号开头,"})
        QVERIFY2(text.contains(QString::fromUtf8(cell)), cell);
    // A GBK export says how many characters it could not keep.
    const ExportResult gbk =
        exportCatalogue({path, ExportOptions::Format::Csv, TextEncoding::kGbk, {}});
    // fillCatalogue(true) put two such characters, the emoji and 𠀀, into item 9's summary. This
    // export has no condition and overwrites the same file.
    QCOMPARE(gbk.replaced, 2);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
