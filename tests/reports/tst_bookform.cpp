/*
 * Checks the text rules behind the book-form catalogue, then the GBK file built from them. The
 * first group of tests calls each rule function directly, driven by data rows. The second group
 * inserts rows into lib_bianma and lib_jiemu on each backend given by addBackendRows, calls
 * BookFormFile::write and compares the bytes it reads back. saveCommand drives saveBookFormFile
 * through FileDialogs::setSaveHandler instead of a real dialog, and the world records the messages
 * shown. init builds a fresh TestWorld for every test, so no rows, files or messages carry over
 * from one test to the next.
 */
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTest>
#include <memory>

#include "core/dberror.h"
#include "core/globals.h"
#include "core/modal.h"
#include "data/libdm.h"
#include "print/bookform.h"
#include "print/bookformfile.h"
#include "reports/savebookform.h"
#include "support/testsupport.h"

using namespace BookForm;

// The entry text of the book-form catalogue and its text file: the rules
// called directly, then the file written from a small catalogue on both
// backends.
class TestBookForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void trimmed_data();
    void trimmed();
    void entryLines_data();
    void entryLines();
    void prices_data();
    void prices();
    void wrapping_data();
    void wrapping();
    void detailMemo_data();
    void detailMemo();
    void fileEntry_data();
    void fileEntry();
    void selectionText();
    void fileNames_data();
    void fileNames();

    void fileBytes_data();
    void fileBytes();
    void programmeOrder_data();
    void programmeOrder();
    void dateRangeCoversWholeDays_data();
    void dateRangeCoversWholeDays();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
    void unwritableFileIsNamed();
    void saveCommand();

private:
    void addItem(int code, int type, const QVariantList& values);
    void addProgramme(int code, const QVariant& order, const QString& title,
                      const QVariant& minutes, const QString& link, const QVariant& summary);
    QByteArray readFile(const QString& path);

    // Created in init and reset in cleanup, so each test gets its own database, temporary folder
    // and message recorder.
    std::unique_ptr<TestWorld> world;
};

namespace {
// Builds count CJK ideographs that repeat every 200 characters. The wrapping rows count each one
// as two GBK bytes, so chinese(54) is the 108 bytes that fill one line.
QString chinese(int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += QChar(0x4E00 + 0x100 + i % 200);
    return text;
}

// Tests override single fields of this entry. Left unchanged, it gives the title line and figures
// line that fileEntry's head expects.
Entry sampleEntry() {
    Entry e;
    e.code = 7;
    e.type = QStringLiteral("录像带");
    e.bookno = QStringLiteral("G64/12");
    e.name = QStringLiteral("红楼梦");
    e.author = QStringLiteral("曹雪芹");
    e.publish = QStringLiteral("中央电视台");
    e.pdate = QStringLiteral("1987");
    e.number = 2;
    e.price = 25.0;
    e.runningTime = 90;
    return e;
}

// Fills Programme in the order title, minutes, link, summary, with link and summary null unless
// given.
Programme programme(const QString& title, const QVariant& minutes, const QString& link = QString(),
                    const QVariant& summary = QVariant()) {
    return Programme{title, minutes, link, summary};
}
}  // namespace

void TestBookForm::init() {
    world = std::make_unique<TestWorld>();
}

void TestBookForm::cleanup() {
    // The save handler is cleared before the world goes, because saveCommand's lambda captures
    // that test's locals by reference and would dangle if a later test called it.
    FileDialogs::setSaveHandler(nullptr);
    world.reset();
}

// --- rules ---------------------------------------------------------------

void TestBookForm::trimmed_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // T maps null to empty text and strips blanks and control characters from both ends. The
    // ideographic-space row requires U+3000 at the ends to stay, and the number row requires
    // numbers to become their text.
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("blanks") << QVariant(QStringLiteral("  甲 乙  ")) << "甲 乙";
    QTest::newRow("control characters") << QVariant(QStringLiteral("\t\x01\r\n甲\x1f\r\n")) << "甲";
    QTest::newRow("ideographic space stays") << QVariant(QStringLiteral("　甲　")) << "　甲　";
    QTest::newRow("number") << QVariant(12) << "12";
}

void TestBookForm::trimmed() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(T(value), text);
}

void TestBookForm::entryLines_data() {
    QTest::addColumn<QVariant>("author");
    QTest::addColumn<QVariant>("publish");
    QTest::addColumn<QVariant>("pdate");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("minutes");
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("link");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("figures");

    const QVariant null;
    // The title line is name；author - publisher date, with each part trimmed. A null or blank part
    // leaves an empty slot, so only the separators remain, as in the rows further down.
    QTest::newRow("all present") << QVariant("曹雪芹") << QVariant("中央电视台") << QVariant("1987")
                                 << QVariant(25.0) << QVariant(90) << QVariant(2) << null
                                 << "红楼梦；曹雪芹 - 中央电视台 1987"
                                 << "25.00元  共90分钟  数量：2";
    QTest::newRow("no author, publisher or date")
        << null << QVariant("") << QVariant("   ") << QVariant(12.5) << QVariant(45) << QVariant(1)
        << null << "红楼梦； -  "
        << "12.50元  共45分钟  数量：1";
    // Null price, minutes and number all print as zero, so the figures line always has all three
    // parts.
    QTest::newRow("null figures") << QVariant("曹雪芹") << null << null << null << null << null
                                  << null << "红楼梦；曹雪芹 -  "
                                  << "0.00元  共0分钟  数量：0";
    // The link is added after two blanks only when something remains after trimming. A
    // tab-and-blank link adds nothing.
    QTest::newRow("blank link") << QVariant("甲") << QVariant("乙") << QVariant("2002")
                                << QVariant(3.0) << QVariant(1) << QVariant(1) << QVariant(" \t ")
                                << "红楼梦；甲 - 乙 2002"
                                << "3.00元  共1分钟  数量：1";
    QTest::newRow("link") << QVariant("甲") << QVariant("乙") << QVariant("2002") << QVariant(3.0)
                          << QVariant(1) << QVariant(1) << QVariant(" http://x/1 ")
                          << "红楼梦；甲 - 乙 2002"
                          << "3.00元  共1分钟  数量：1  相关连接：http://x/1";
    // Only the ends are trimmed: inner quotes and tabs pass into the line unchanged, and no
    // quoting is added.
    QTest::newRow("quotes and tabs inside")
        << QVariant("O\"Brien\t甲") << QVariant("乙'丙") << QVariant("2002") << QVariant(1234.5)
        << QVariant(100) << QVariant(12) << null << "红楼梦；O\"Brien\t甲 - 乙'丙 2002"
        << "1234.50元  共100分钟  数量：12";
}

void TestBookForm::entryLines() {
    QFETCH(QVariant, author);
    QFETCH(QVariant, publish);
    QFETCH(QVariant, pdate);
    QFETCH(QVariant, price);
    QFETCH(QVariant, minutes);
    QFETCH(QVariant, number);
    QFETCH(QVariant, link);
    Entry e = sampleEntry();
    e.author = author;
    e.publish = publish;
    e.pdate = pdate;
    e.price = price;
    e.runningTime = minutes;
    e.number = number;
    e.link = link;
    QTEST(titleLine(e), "title");
    QTEST(figuresLine(e), "figures");
}

void TestBookForm::prices_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("price");
    QTest::newRow("null") << QVariant() << "0.00";
    QTest::newRow("whole") << QVariant(25) << "25.00";
    QTest::newRow("no thousands separator") << QVariant(1234.5) << "1234.50";
    // The double nearest 2.675 lies just below it, yet the row requires 2.68. Rounding the binary
    // value half-up would give 2.67, so this row fails unless priceText rounds the decimal as
    // typed.
    QTest::newRow("rounds as typed") << QVariant(2.675) << "2.68";
    QTest::newRow("rounds down") << QVariant(0.004) << "0.00";
    // 9.999 rounds up and carries into the units, giving 10.00 rather than 9.100.
    QTest::newRow("carries") << QVariant(9.999) << "10.00";
    QTest::newRow("negative") << QVariant(-1.5) << "-1.50";
    // Text that parses as a number is priced like the number itself: 12.345 rounds to 12.35.
    QTest::newRow("text") << QVariant("12.345") << "12.35";
}

void TestBookForm::prices() {
    QFETCH(QVariant, value);
    QTEST(priceText(value), "price");
}

void TestBookForm::wrapping_data() {
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<QStringList>("lines");
    const QString six = QStringLiteral("      ");
    const QString p = QStringLiteral("提要：");

    // Each line holds at most 108 GBK bytes of the paragraph, cut only between characters. Here
    // 'a' plus 53 ideographs is 1 + 106 = 107 bytes, so everything fits on the first line.
    QTest::newRow("107 bytes") << QStringList{QLatin1Char('a') + chinese(53)}
                               << QStringList{p + QLatin1Char('a') + chinese(53)};
    QTest::newRow("108 bytes") << QStringList{chinese(54)} << QStringList{p + chinese(54)};
    // 'a' plus 53 ideographs makes 107 bytes, and the 54th ideograph would bring it to 109. That
    // ideograph moves to a second line, which starts with six blanks in place of the prefix.
    QTest::newRow("109 bytes, ascii first")
        << QStringList{QLatin1Char('a') + chinese(54)}
        << QStringList{p + QLatin1Char('a') + chinese(53), six + chinese(54).right(1)};
    // 54 ideographs fill the 108 bytes exactly, so the trailing 'a' goes alone onto the second
    // line.
    QTest::newRow("109 bytes, ascii last") << QStringList{chinese(54) + QLatin1Char('a')}
                                           << QStringList{p + chinese(54), six + QLatin1Char('a')};
    const QString twoHundred = chinese(200);
    // 200 ideographs at 54 per line split into 54, 54, 54 and the remaining 38.
    QTest::newRow("200 characters")
        << QStringList{twoHundred}
        << QStringList{p + twoHundred.mid(0, 54), six + twoHundred.mid(54, 54),
                       six + twoHundred.mid(108, 54), six + twoHundred.mid(162)};
    // 丂 is 0x81 0x40: counting bytes of 128 or more would find 106 in the
    // first 108 and cut after byte 108, inside the 中 that follows it.
    const QString lowSecondByte = QLatin1Char('a') + chinese(52) + QStringLiteral("丂中国");
    // 'a', 52 ideographs and 丂 make 1 + 104 + 2 = 107 bytes. 中 would bring the line to 109, so the
    // line ends after 丂.
    QTest::newRow("low second byte at the cut")
        << QStringList{lowSecondByte}
        << QStringList{p + QLatin1Char('a') + chinese(52) + QStringLiteral("丂"),
                       six + QStringLiteral("中国")};
    // An empty paragraph adds no line and leaves the prefix as it is. Because the first line
    // switched the prefix to six blanks, 乙 starts with blanks and not 提要：.
    QTest::newRow("prefix carries to the next paragraph")
        << QStringList{QStringLiteral("甲"), QString(), QStringLiteral("乙")}
        << QStringList{p + QStringLiteral("甲"), six + QStringLiteral("乙")};
    // Only empty paragraphs give no lines at all, not even the prefix.
    QTest::newRow("only empty paragraphs") << QStringList{QString(), QString()} << QStringList{};
}

void TestBookForm::wrapping() {
    QFETCH(QStringList, paragraphs);
    // wrapParagraph takes this prefix by reference and changes it once a line is written, so one
    // variable is shared across all paragraphs.
    QString prefix = kSummaryPrefix;
    QStringList lines;
    for (const QString& paragraph : paragraphs) wrapParagraph(paragraph, prefix, lines);
    QTEST(lines, "lines");
}

void TestBookForm::detailMemo_data() {
    QTest::addColumn<QVariant>("summary");
    QTest::addColumn<QList<Programme>>("programmes");
    QTest::addColumn<QStringList>("lines");
    const QString six = QStringLiteral("      ");
    const QString heading = QStringLiteral("节目列表：");

    // In these lines a null summary gives no 提要： line at all, but the programme-list heading is
    // always the last line.
    QTest::newRow("null summary, no programmes")
        << QVariant() << QList<Programme>{} << QStringList{heading};
    // CR LF, a lone CR and a lone LF each break a paragraph. Leading breaks and the empty
    // paragraph between two breaks produce no lines.
    QTest::newRow("CR LF, CR and LF are all breaks")
        << QVariant(QStringLiteral("\r\n甲\r\n\r\n乙\r丙\n丁\n")) << QList<Programme>{}
        << QStringList{QStringLiteral("提要：甲"), six + QStringLiteral("乙"),
                       six + QStringLiteral("丙"), six + QStringLiteral("丁"), heading};
    // Programme lines are three blanks, the number counted from 1, the title and [minutes'], with
    // null minutes shown as 0. A blank link adds nothing, a blank summary adds no lines, and each
    // summary paragraph gets its own six-blank line.
    QTest::newRow("programmes with summaries")
        << QVariant(QStringLiteral("内容"))
        << QList<Programme>{programme(QStringLiteral("第一集"), 25, QStringLiteral(" "),
                                      QStringLiteral("一\n二")),
                            programme(QStringLiteral("第二集"), QVariant(),
                                      QStringLiteral("http://x/2"), QStringLiteral("  "))}
        << QStringList{QStringLiteral("提要：内容"),
                       heading,
                       QStringLiteral("   1.第一集[25']"),
                       six + QStringLiteral("一"),
                       six + QStringLiteral("二"),
                       QStringLiteral("   2.第二集[0']  相关连接：http://x/2")};
    // A programme summary wraps like the entry summary but starts with six blanks on every line:
    // 60 ideographs become lines of 54 and 6.
    QTest::newRow("programme summary wraps under six blanks")
        << QVariant()
        << QList<Programme>{programme(QStringLiteral("甲"), 1, QString(), chinese(60))}
        << QStringList{heading, QStringLiteral("   1.甲[1']"), six + chinese(54),
                       six + chinese(60).mid(54)};
}

void TestBookForm::detailMemo() {
    QFETCH(QVariant, summary);
    QFETCH(QList<Programme>, programmes);
    Entry e = sampleEntry();
    e.summary = summary;
    QTEST(detailLines(e, programmes), "lines");
}

void TestBookForm::fileEntry_data() {
    QTest::addColumn<QVariant>("bookno");
    QTest::addColumn<QVariant>("summary");
    QTest::addColumn<QList<Programme>>("programmes");
    QTest::addColumn<QString>("text");
    const QString head =
        QStringLiteral("红楼梦；曹雪芹 - 中央电视台 1987\r\n25.00元  共90分钟  数量：2\r\n");
    // Each entry in the file ends with three lines that hold a single blank.
    const QString tail = QStringLiteral(" \r\n \r\n \r\n");

    // A null call number is written as one blank, while a blank one trims to an empty line. The
    // file always writes 提要：, even with no summary.
    QTest::newRow("null call number, null summary, no programmes")
        << QVariant() << QVariant() << QList<Programme>{}
        << QStringLiteral(" \r\n") + head + QStringLiteral("提要：\r\n节目列表：\r\n") + tail;
    QTest::newRow("blank call number")
        << QVariant(QStringLiteral("  ")) << QVariant() << QList<Programme>{}
        << QStringLiteral("\r\n") + head + QStringLiteral("提要：\r\n节目列表：\r\n") + tail;
    // The file trims the summary and turns each break into CR LF, keeping empty lines.
    // "甲\r\n\r\n乙\r丙\n丁\n\n" trims to "…丁" and comes out as 甲, an empty line, 乙, 丙, 丁. Unlike
    // detailLines, the file neither wraps nor indents.
    QTest::newRow("summary breaks become CR LF, blank lines kept")
        << QVariant(QStringLiteral("G64")) << QVariant(QStringLiteral("甲\r\n\r\n乙\r丙\n丁\n\n"))
        << QList<Programme>{}
        << QStringLiteral("G64\r\n") + head +
               QStringLiteral("提要：甲\r\n\r\n乙\r\n丙\r\n丁\r\n节目列表：\r\n") + tail;
    // Titles and programme summaries are trimmed. A programme summary gets five blanks before its
    // first line only, its later lines are written as they are, and a summary of a lone tab adds
    // no line.
    QTest::newRow("programmes")
        << QVariant(QStringLiteral("G64")) << QVariant(QStringLiteral("内容"))
        << QList<Programme>{programme(QStringLiteral(" 第一集 "), 25, QString(),
                                      QStringLiteral(" 一\n二 ")),
                            programme(QStringLiteral("第二集"), 30, QStringLiteral("http://x/2"),
                                      QStringLiteral("\t"))}
        << QStringLiteral("G64\r\n") + head +
               QStringLiteral(
                   "提要：内容\r\n节目列表：\r\n   1.第一集[25']\r\n     一\r\n二\r\n"
                   "   2.第二集[30']  相关连接：http://x/2\r\n") +
               tail;
}

void TestBookForm::fileEntry() {
    QFETCH(QVariant, bookno);
    QFETCH(QVariant, summary);
    QFETCH(QList<Programme>, programmes);
    Entry e = sampleEntry();
    e.bookno = bookno;
    e.summary = summary;
    QTEST(fileText(e, programmes), "text");
}

void TestBookForm::selectionText() {
    // With no dates and no extra condition, only the join and the ordering remain. For a single
    // day the upper bound is the next day, exclusive, so the whole day is covered. The extra
    // condition goes in parentheses after "and".
    const QStringList head{QStringLiteral("select bm_code,jz_type,bm_bookno,bm_bookid,"),
                           QStringLiteral("        bm_name,bm_author,bm_publish,bm_pdate,"),
                           QStringLiteral("        bm_number,bm_price,bm_long,bm_subject,"),
                           QStringLiteral("        bm_link,bm_date,bm_user,bm_summaary "),
                           QStringLiteral("from lib_bianma,lib_jiezhilx "),
                           QStringLiteral("where bm_jiezhi=jz_id ")};
    const QStringList all = head + QStringList{QStringLiteral("order by jz_type,bm_code ")};
    QCOMPARE(selection({}, QString()).lines(), all);
    QCOMPARE(
        selection({QDate(2002, 5, 31), QDate(2002, 5, 31)}, QStringLiteral("bm_jiezhi=2")).lines(),
        (head + QStringList{QStringLiteral("  and bm_date>='2002-05-31' "),
                            QStringLiteral("  and bm_date<'2002-06-01' "),
                            QStringLiteral("  and (bm_jiezhi=2)"),
                            QStringLiteral("order by jz_type,bm_code ")}));
}

void TestBookForm::fileNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("checked");
    // checkedFileName gives empty text for blank names and for names ending in either separator
    // after trimming. Otherwise it trims the name and adds "." plus the suffix only when the name
    // has no extension and the suffix is not empty.
    QTest::newRow("blanks") << "   "
                            << "txt"
                            << "";
    QTest::newRow("folder, backslash") << "C:\\目录\\"
                                       << "txt"
                                       << "";
    QTest::newRow("folder, slash") << "/tmp/目录/ "
                                   << ""
                                   << "";
    QTest::newRow("default extension") << " /tmp/目录 "
                                       << "txt"
                                       << "/tmp/目录.txt";
    QTest::newRow("own extension kept") << "/tmp/目录.dat"
                                        << "txt"
                                        << "/tmp/目录.dat";
    QTest::newRow("no default extension") << "/tmp/目录"
                                          << ""
                                          << "/tmp/目录";
}

void TestBookForm::fileNames() {
    QFETCH(QString, chosen);
    QFETCH(QString, suffix);
    QTEST(checkedFileName(chosen, suffix), "checked");
}

// --- the file from a database -------------------------------------------------

void TestBookForm::addItem(int code, int type, const QVariantList& values) {
    // Callers pass 14 values bound after code and type in the column order of the insert. A failed
    // QVERIFY here returns only from this helper, so the calling test goes on.
    QSqlQuery q(TLibDM::LibDB());
    QVERIFY(q.prepare(QStringLiteral(
        "insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_bookid, bm_name, bm_author, "
        "bm_publish, bm_pdate, bm_number, bm_price, bm_long, bm_subject, bm_link, bm_summaary, "
        "bm_date, bm_user) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
    q.addBindValue(code);
    q.addBindValue(type);
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

void TestBookForm::addProgramme(int code, const QVariant& order, const QString& title,
                                const QVariant& minutes, const QString& link,
                                const QVariant& summary) {
    QSqlQuery q(TLibDM::LibDB());
    QVERIFY(q.prepare(QStringLiteral(
        "insert into lib_jiemu (jm_code, jm_order, jm_title, jm_long, jm_link, jm_summaary) "
        "values (?, ?, ?, ?, ?, ?)")));
    for (const QVariant& v :
         {QVariant(code), order, QVariant(title), minutes, QVariant(link), summary})
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

QByteArray TestBookForm::readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so the comparisons that follow fail
    // instead of throwing.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

namespace {
// Timestamps as the program's own inserts leave them.
QVariant at(const char* timestamp) {
    return QVariant(QString::fromLatin1(timestamp));
}
// Nulls that keep an int, double or string type, unlike QVariant(), bound where the inserts need a
// NULL column.
const QVariant kNullInt = QVariant(QMetaType::fromType<int>());
const QVariant kNullDouble = QVariant(QMetaType::fromType<double>());
const QVariant kNullText = QVariant(QMetaType::fromType<QString>());
}  // namespace

void TestBookForm::fileBytes_data() {
    addBackendRows();
}

void TestBookForm::fileBytes() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // Item 12 has a null author, a link that is only a blank and a two-paragraph summary. Item 11
    // has almost everything null. Both share a type, so ordering by type then code writes 11
    // first.
    addItem(12, 1,
            {QVariant("G64/2"), QVariant("ISBN1"), QVariant("红楼梦"), kNullText, QVariant("央视"),
             QVariant("1987"), 2, 25.5, 90, kNullText, QVariant(" "), QVariant("第一段\r\n第二段"),
             at("2002-05-17 10:00:00"), QVariant("张三")});
    addItem(11, 1,
            {kNullText, kNullText, QVariant("A\"b"), QVariant("作者"), kNullText, kNullText,
             kNullInt, kNullDouble, kNullInt, kNullText, QVariant("http://x"), kNullText,
             at("2002-05-18 10:00:00"), QVariant("张三")});
    // Programmes are added in the order 2, 1, 3, and the expected file lists them by jm_order. The
    // third title starts with a character the expected text shows as "?".
    addProgramme(12, 2, QStringLiteral("第二集"), 30, QString(), QStringLiteral("乙"));
    addProgramme(12, 1, QStringLiteral("第一集"), kNullInt, QStringLiteral("http://y"), kNullText);
    addProgramme(12, 3, QStringLiteral("㐀外"), 5, QString(), kNullText);

    const QString path = world->dir() + QStringLiteral("/目录.txt");
    const ReportWritten written = BookFormFile::write(path, selection({}, QString()));
    // details counts the entries written. replaced counts the characters the encoder could not
    // write, which here is the single "?".
    QCOMPARE(written.details, 2);
    QCOMPARE(written.replaced, 1);

    // Entry 11, then 12: lines 1-7 each, CR LF throughout, GBK.
    const QString expected = QStringLiteral(
        " \r\n"
        "A\"b；作者 -  \r\n"
        "0.00元  共0分钟  数量：0  相关连接：http://x\r\n"
        "提要：\r\n"
        "节目列表：\r\n"
        " \r\n \r\n \r\n"
        "G64/2\r\n"
        "红楼梦； - 央视 1987\r\n"
        "25.50元  共90分钟  数量：2\r\n"
        "提要：第一段\r\n第二段\r\n"
        "节目列表：\r\n"
        "   1.第一集[0']  相关连接：http://y\r\n"
        "   2.第二集[30']\r\n"
        "     乙\r\n"
        "   3.?外[5']\r\n"
        " \r\n \r\n \r\n");
    // The expected text is encoded with the same GBK codec, so the two byte arrays must match
    // exactly.
    QStringEncoder gbk("GBK");
    const QByteArray bytes = readFile(path);
    QCOMPARE(bytes, QByteArray(gbk.encode(expected)));
    // The bytes of a few characters, as GBK has them.
    QVERIFY(bytes.contains(QByteArray("\xcc\xe1\xd2\xaa\xa3\xba", 6)));  // 提要：
    QVERIFY(bytes.contains(QByteArray("\r\n   3.?\xcd\xe2[5']\r\n")));   // ?外
    QVERIFY(!bytes.contains(QByteArray("\n\n")));
    // Every LF in the file must come straight after a CR, so no bare line feed is left anywhere.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
}

void TestBookForm::programmeOrder_data() {
    addBackendRows();
}

void TestBookForm::programmeOrder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // Two items of the same type, each with a null summary, so no summary line can start with
    // blanks and pass the filter below.
    for (int code : {1, 2})
        addItem(code, 1,
                {kNullText, kNullText, QVariant("甲"), kNullText, kNullText, kNullText, 1, 1.0, 1,
                 kNullText, kNullText, kNullText, at("2002-05-17 10:00:00"), QVariant("x")});
    // Equal orders keep the order they were added in; an edit does not move them.
    addProgramme(1, 2, QStringLiteral("丙"), 1, QString(), kNullText);
    addProgramme(1, 1, QStringLiteral("甲"), 1, QString(), kNullText);
    addProgramme(1, 1, QStringLiteral("乙"), 1, QString(), kNullText);
    addProgramme(2, 5, QStringLiteral("丁"), 1, QString(), kNullText);
    // The update rewrites 甲 to the same value. 甲 and 乙 share order 1, and the expected 甲 before 乙
    // requires ties to stay in insertion order after an edit.
    execDirect(QStringLiteral("update lib_jiemu set jm_title='甲' where jm_title='甲'"));

    const QString path = world->dir() + QStringLiteral("/order.txt");
    BookFormFile::write(path, selection({}, QString()));
    QStringDecoder gbk("GBK");
    const QString text = gbk.decode(readFile(path));
    QStringList numbered;
    // Only programme lines start with three blanks here, because the end-of-entry lines hold a
    // single blank. Item 2's 丁 shows numbering starting again from 1.
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (line.startsWith(QStringLiteral("   "))) numbered << line;
    QCOMPARE(numbered, (QStringList{QStringLiteral("   1.甲[1']"), QStringLiteral("   2.乙[1']"),
                                    QStringLiteral("   3.丙[1']"), QStringLiteral("   1.丁[1']")}));
}

void TestBookForm::dateRangeCoversWholeDays_data() {
    addBackendRows();
}

void TestBookForm::dateRangeCoversWholeDays() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // Times on both sides of the chosen day's edges: codes 2 and 3 fall inside it, and 1 and 4
    // fall just outside. Each call number is its code as text.
    const QList<std::pair<int, const char*>> items{{1, "2002-05-16 23:59:59"},
                                                   {2, "2002-05-17 00:00:00"},
                                                   {3, "2002-05-17 23:59:59"},
                                                   {4, "2002-05-18 00:00:00"}};
    for (const auto& [code, when] : items)
        addItem(code, code == 3 ? 2 : 1,
                {QVariant(QString::number(code)), kNullText, QVariant("甲"), kNullText, kNullText,
                 kNullText, 1, 1.0, 1, kNullText, kNullText, kNullText, at(when), QVariant("x")});
    const QString path = world->dir() + QStringLiteral("/day.txt");
    const QDate day(2002, 5, 17);
    // The same path is overwritten by each write. With the type condition, only code 3 (type 2)
    // remains, so the file starts with its call number.
    QCOMPARE(BookFormFile::write(path, selection({day, day}, QString())).details, 2);
    QCOMPARE(
        BookFormFile::write(path, selection({day, day}, QStringLiteral("bm_jiezhi=2"))).details, 1);
    QVERIFY(readFile(path).startsWith("3\r\n"));
    QCOMPARE(BookFormFile::write(path, selection({}, QString())).details, 4);
}

void TestBookForm::failedWriteLeavesNoFile_data() {
    addBackendRows();
}

void TestBookForm::failedWriteLeavesNoFile() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    const QString path = world->dir() + QStringLiteral("/old.txt");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older catalogue\r\n");
    }
    // An unknown column makes the query fail with DbError. The old file must keep its bytes, and
    // no other file whose name starts with old.txt may be left beside it.
    QVERIFY_THROWS_EXCEPTION(
        DbError, BookFormFile::write(path, selection({}, QStringLiteral("no_such_column=1"))));
    QCOMPARE(readFile(path), QByteArray("older catalogue\r\n"));
    QCOMPARE(QDir(world->dir()).entryList({QStringLiteral("old.txt*")}, QDir::Files),
             QStringList{QStringLiteral("old.txt")});
}

void TestBookForm::unwritableFileIsNamed() {
    world->openDatabase();
    const QString path = world->dir() + QStringLiteral("/missing/目录.txt");
    try {
        BookFormFile::write(path, selection({}, QString()));
        QFAIL("a file in a missing folder was written");
    } catch (const ReportOutputError& e) {
        // The error text carries the path with native separators, and no file is created.
        QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
    }
    QVERIFY(!QFile::exists(path));
}

void TestBookForm::saveCommand() {
    world->openDatabase();
    addItem(1, 1,
            {QVariant("G1"), kNullText, QVariant("甲"), kNullText, kNullText, kNullText, 1, 1.0, 1,
             kNullText, kNullText, QVariant("㐀"), at("2002-05-17 10:00:00"), QVariant("x")});
    QString answer;
    int asked = 0;
    // Counts each time the dialog would be asked and returns whatever answer holds at that moment.
    // An empty answer stands for cancel.
    FileDialogs::setSaveHandler([&](const QString&, const QString&) {
        ++asked;
        return answer;
    });
    int prepared = 0;
    // Counts calls and clears the report start date and hand-over condition, so the selection used
    // for the file covers every item.
    const auto prepare = [&prepared] {
        ++prepared;
        globals().reportBegin = QDate();
        globals().handOver.clear();
    };
    auto& messages = world->messages();

    // Cancelled: nothing.
    saveBookFormFile(nullptr, QStringLiteral("*.txt"), QStringLiteral("txt"), prepare);
    QCOMPARE(asked, 1);
    QCOMPARE(prepared, 0);
    QVERIFY(messages.shown.isEmpty());

    // A folder: refused before anything is set or written.
    answer = world->dir() + QLatin1Char('/');
    saveBookFormFile(nullptr, QStringLiteral("*.txt"), QStringLiteral("txt"), prepare);
    QCOMPARE(prepared, 0);
    QCOMPARE(messages.texts(), QStringList{QString::fromUtf8(kBadFileName)});
    QCOMPARE(messages.shown.last().caption, QStringLiteral("提示信息"));
    messages.clear();

    // Written with the default extension; the operator hears of the one
    // character GBK lacks.
    answer = world->dir() + QStringLiteral("/书本式目录");
    saveBookFormFile(nullptr, QStringLiteral("*.txt"), QStringLiteral("txt"), prepare);
    QCOMPARE(prepared, 1);
    QVERIFY(QFile::exists(answer + QStringLiteral(".txt")));
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.lastText().contains(QStringLiteral(" 1 个字符")),
             qPrintable(messages.lastText()));
    messages.clear();

    // A file that cannot be written: the message names it.
    answer = world->dir() + QStringLiteral("/missing/目录.txt");
    // With an empty filter and suffix, no extension is added. The failure is reported under the
    // error caption and names the file.
    saveBookFormFile(nullptr, QString(), QString(), prepare);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.last().caption, QStringLiteral("错误提示"));
    QVERIFY(messages.lastText().contains(QDir::toNativeSeparators(answer)));
}

QTEST_MAIN(TestBookForm)
#include "tst_bookform.moc"
