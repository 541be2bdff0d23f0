// Reading catalogue files: encodings, separators, quoting, spreadsheet
// cells, and the files that cannot be read at all.
#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "exchange/csvreader.h"
#include "exchange/csvwriter.h"
#include "exchange/importerror.h"
#include "exchange/mapping.h"
#include "exchange/textencoding.h"
#include "exchange/xlsxreader.h"

using Rows = QList<QStringList>;
// Makes the list-of-rows alias a Qt metatype so that it can travel through QVariant-based test
// machinery.
Q_DECLARE_METATYPE(Rows)

class TestReaders : public QObject {
    Q_OBJECT

private slots:
    // init runs before every test function and every data row, but the temporary directory is
    // created once, together with the test object. So every test writes into the same directory,
    // and a reused name such as list.csv is overwritten from one row to the next.
    void init() { QVERIFY(dir_.isValid()); }
    void csvEncodingsAndSeparators_data();
    void csvEncodingsAndSeparators();
    void csvRefused_data();
    void csvRefused();
    void csvChangedWhileRead();
    void writerRoundTrip_data();
    void writerRoundTrip();
    void xlsxCellsAndDates();
    void xlsxRefused();
    void headerRecognised_data();
    void headerRecognised();
    void savedMappingApplies();

private:
    // Writes the bytes into a file of that name in the temporary directory and returns its path. A
    // failed open or a short write aborts the whole run with qFatal rather than failing one check,
    // because later checks on a partial file would mean nothing.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("write");
        return path;
    }
    // Calls next() until it returns false and appends each row. The one buffer is reused for every
    // call, so the expected tables hold only if next() replaces the whole row each time.
    // Exceptions from next() pass straight through, which csvRefused and csvChangedWhileRead
    // depend on.
    static Rows readAll(RowReader& reader) {
        Rows rows;
        QStringList row;
        while (reader.next(row)) rows << row;
        return rows;
    }
    QTemporaryDir dir_;
};

namespace {

// Every § is replaced with the separator under test before encoding. Row two has a quoted cell
// holding a comma and another holding a newline, and row three has doubled quotes inside a quoted
// cell. Each encoding and separator combination therefore also exercises quoting.
const QString kSample = QStringLiteral(
    "媒体名称§提要§价格\n"
    "\"红楼梦, 上集\"§\"第一行\n第二行\"§12.50\n"
    "说话的人§\"他说\"\"好\"\"\"§3\n");
// What kSample must parse to: the surrounding quotes are stripped, the embedded comma and newline
// are kept, and each doubled quote becomes one.
const Rows kSampleRows = {
    {QStringLiteral("媒体名称"), QStringLiteral("提要"), QStringLiteral("价格")},
    {QStringLiteral("红楼梦, 上集"), QStringLiteral("第一行\n第二行"), QStringLiteral("12.50")},
    {QStringLiteral("说话的人"), QStringLiteral("他说\"好\""), QStringLiteral("3")}};

// "utf-8 bom" puts the three-byte mark before UTF-8 and "utf-16" puts the two-byte mark before
// UTF-16LE. "gbk" uses a GBK encoder, and any other name, "utf-8" included, gives plain UTF-8.
QByteArray encoded(const QString& text, const char* encoding) {
    const QString e = QLatin1String(encoding);
    if (e == QLatin1String("utf-8 bom")) return "\xEF\xBB\xBF" + text.toUtf8();
    if (e == QLatin1String("utf-16")) {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
    }
    if (e == QLatin1String("gbk")) {
        QStringEncoder encoder("GBK");
        return encoder.encode(text);
    }
    return text.toUtf8();
}

}  // namespace

// Builds twelve rows, four encodings times three separators. A GBK file is expected back as
// kGb18030, and UTF-8 with or without the mark is expected back as kUtf8. The row name spells the
// tab as "tab" so that it stays readable.
void TestReaders::csvEncodingsAndSeparators_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("separator");
    for (const char* encoding : {"utf-8", "utf-8 bom", "utf-16", "gbk"}) {
        for (const QString& separator :
             {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("\t")}) {
            QString text = kSample;
            text.replace(QStringLiteral("§"), separator);
            QTest::addRow(
                "%s, %s", encoding,
                qPrintable(separator == QLatin1String("\t") ? QStringLiteral("tab") : separator))
                << encoded(text, encoding)
                << (QLatin1String(encoding) == QLatin1String("gbk")      ? TextEncoding::kGb18030
                    : QLatin1String(encoding) == QLatin1String("utf-16") ? TextEncoding::kUtf16
                                                                         : TextEncoding::kUtf8)
                << separator;
        }
    }
}

void TestReaders::csvEncodingsAndSeparators() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, separator);
    // An empty option set, so the reader has to detect both the encoding and the separator on its
    // own.
    CsvReader reader(write(QStringLiteral("list.csv"), bytes), {});
    QCOMPARE(reader.encoding(), encoding);
    QCOMPARE(QString(reader.separator()), separator);
    QCOMPARE(readAll(reader), kSampleRows);
    // Three records although the second one spans two physical lines, so rowNumber counts records,
    // not lines. Position equal to size shows the whole file was consumed.
    QCOMPARE(reader.rowNumber(), 3);
    QCOMPARE(reader.position(), reader.size());
}

// Each row is a file the reader must refuse with an ImportError whose text contains the given
// phrase. The encoding is empty except in one row, which forces UTF-8 on bytes written as GBK.
void TestReaders::csvRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");  // as the operator chose it
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << QString() << QStringLiteral("是空的");
    QTest::newRow("binary") << QByteArray("PK\x03\x04\x00\x00\x08\x00", 8) << QString()
                            << QStringLiteral("二进制");
    QTest::newRow("not the chosen encoding")
        << encoded(QStringLiteral("媒体名称\n红楼梦\n"), "gbk") << QStringLiteral("utf-8")
        << QStringLiteral("无法按UTF-8解码");
    // The quoted cell is properly closed but is kMaxCell + 10 bytes long, so the cell limit alone
    // must cause the refusal.
    QByteArray huge = "媒体名称\n\"";
    huge += QByteArray(CsvReader::kMaxCell + 10, 'x');
    huge += "\"\n";
    QTest::newRow("1 MB cell") << huge << QString() << QStringLiteral("超过1 MB");
    // The quote is never closed and more than kMaxCell bytes follow it, so the reader must report
    // the unpaired quote.
    QByteArray open = "媒体名称\n\"never closed\n";
    open += QByteArray(CsvReader::kMaxCell + 10, 'y');
    QTest::newRow("quote never closed") << open << QString() << QStringLiteral("引号没有配对");
}

void TestReaders::csvRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, message);
    try {
        // Only the first option field, the chosen encoding, is set; the other two stay
        // default-constructed.
        CsvReader reader(write(QStringLiteral("bad.csv"), bytes), {encoding, {}, {}});
        readAll(reader);
        // Reaching this line means neither construction nor reading threw, which fails the row.
        QFAIL("read without complaint");
    } catch (const ImportError& e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
}

// Fifty thousand rows leave much of the file unread after the first row. The test then appends to
// the file and expects the remaining read to throw with a message about the change. The inner
// scope closes the appending handle before reading resumes.
void TestReaders::csvChangedWhileRead() {
    QByteArray bytes = "媒体名称\n";
    for (int i = 0; i < 50000; ++i) bytes += "第" + QByteArray::number(i) + "项\n";
    const QString path = write(QStringLiteral("growing.csv"), bytes);
    CsvReader reader(path, {});
    QStringList row;
    QVERIFY(reader.next(row));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("后来加的\n");
    }
    try {
        readAll(reader);
        QFAIL("a file that grew was read as if whole");
    } catch (const ImportError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("改变")), qPrintable(e.text()));
    }
}

// The three encodings the writer is asked to produce.
void TestReaders::writerRoundTrip_data() {
    QTest::addColumn<QString>("encoding");
    QTest::newRow("utf-8") << TextEncoding::kUtf8;
    QTest::newRow("gbk") << TextEncoding::kGbk;
    QTest::newRow("utf-16") << TextEncoding::kUtf16;
}

void TestReaders::writerRoundTrip() {
    QFETCH(QString, encoding);
    // The cells include a comma, quotes with a CRLF, an empty cell, and leading and trailing
    // spaces, and all of them must survive writing and reading unchanged.
    const Rows rows = {{QStringLiteral("标题"), QStringLiteral("备注")},
                       {QStringLiteral("a,b"), QStringLiteral("x\"y\"\r\nz")},
                       {QString(), QStringLiteral("  前后空格  ")}};
    const QString path = dir_.filePath(encoding + QStringLiteral(".csv"));
    CsvWriter writer(path, encoding);
    for (const QStringList& row : rows) writer.writeRow(row);
    // Before commit() the target path must not exist; only commit() puts the file in place.
    QVERIFY(!QFile::exists(path));  // nothing in place until complete
    writer.commit();
    CsvReader reader(path, {});
    // A file written as GBK is detected as GB18030 when read back; the other two come back under
    // the name they were written with.
    QCOMPARE(reader.encoding(), encoding == TextEncoding::kGbk ? TextEncoding::kGb18030 : encoding);
    QCOMPARE(readAll(reader), rows);
}

// The first sheet stays empty and the data goes on the second, so the reader must select its sheet
// by name. The expected rows show what the reader must do: read a date-formatted serial number as
// ISO date text, read the number 3 as "3", keep the newline, turn the blank row into an empty row,
// and fill the gap with an empty string without padding past the last written cell.
void TestReaders::xlsxCellsAndDates() {
    const QString path = dir_.filePath(QStringLiteral("list.xlsx"));
    lxw_workbook* book = workbook_new(path.toLocal8Bit().constData());
    workbook_add_worksheet(book, "说明");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "资料");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy/m/d");
    worksheet_write_string(sheet, 0, 0, "媒体名称", nullptr);
    worksheet_write_string(sheet, 0, 1, "出版日期", nullptr);
    worksheet_write_string(sheet, 0, 2, "数量", nullptr);
    worksheet_write_string(sheet, 0, 3, "提要", nullptr);
    worksheet_write_string(sheet, 1, 0, "红楼梦", nullptr);
    worksheet_write_number(sheet, 1, 1, 45306, date);  // 2024-01-15
    worksheet_write_number(sheet, 1, 2, 3, nullptr);
    worksheet_write_string(sheet, 1, 3, "两行\n提要", nullptr);
    // Row 3 left empty; row 4 has a gap in its cells.
    worksheet_write_string(sheet, 3, 0, "西游记", nullptr);
    worksheet_write_string(sheet, 3, 2, "1", nullptr);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    QCOMPARE(XlsxReader::sheetNames(path),
             (QStringList{QStringLiteral("说明"), QStringLiteral("资料")}));
    // The third option field names the sheet; the first two stay default.
    XlsxReader reader(path, {{}, {}, QStringLiteral("资料")});
    const Rows expected = {{QStringLiteral("媒体名称"), QStringLiteral("出版日期"),
                            QStringLiteral("数量"), QStringLiteral("提要")},
                           {QStringLiteral("红楼梦"), QStringLiteral("2024-01-15"),
                            QStringLiteral("3"), QStringLiteral("两行\n提要")},
                           {},
                           {QStringLiteral("西游记"), QString(), QStringLiteral("1")}};
    QCOMPARE(readAll(reader), expected);
    // The blank row is counted, so four rows give 4.
    QCOMPARE(reader.rowNumber(), 4);
}

// Three refusals. A text file named .xlsx fails at construction. A real workbook asked for an
// absent sheet fails with the sheet name in the message. A file named .xls is turned away by
// openRowReader with a message pointing to .xlsx.
void TestReaders::xlsxRefused() {
    const QString notZip = write(QStringLiteral("fake.xlsx"), "媒体名称\n红楼梦\n");
    QVERIFY_THROWS_EXCEPTION(ImportError, XlsxReader(notZip, {}));
    const QString path = dir_.filePath(QStringLiteral("one.xlsx"));
    lxw_workbook* book = workbook_new(path.toLocal8Bit().constData());
    workbook_add_worksheet(book, "Sheet1");
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    try {
        XlsxReader reader(path, {{}, {}, QStringLiteral("没有这张表")});
        QFAIL("opened a sheet that is not there");
    } catch (const ImportError& e) {
        QVERIFY(e.text().contains(QStringLiteral("没有这张表")));
    }
    const QString xls = write(QStringLiteral("old.xls"), QByteArray("\xD0\xCF\x11\xE0", 4));
    try {
        openRowReader(xls, {});
        QFAIL("an .xls file was read");
    } catch (const ImportError& e) {
        QVERIFY(e.text().contains(QStringLiteral(".xlsx")));
    }
}

// Each row gives a header and the ItemColumn value expected for each of its columns. Captions
// match after surrounding spaces are trimmed, and column names match regardless of case. A field
// already claimed by an earlier column leaves the later column as Ignore. The last row expects the
// literal 0 for headers that match nothing.
void TestReaders::headerRecognised_data() {
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<int>>("fields");
    using C = ItemColumn;
    QTest::newRow("editor captions")
        << QStringList{QStringLiteral("标准编号"), QStringLiteral(" 媒体名称 "),
                       QStringLiteral("总片长（分钟）"), QStringLiteral("备注")}
        << QList<int>{int(C::Bookid), int(C::Name), int(C::RunningTime), int(C::Ignore)};
    QTest::newRow("column names") << QStringList{QStringLiteral("BM_NAME"),
                                                 QStringLiteral("bm_jiezhi"),
                                                 QStringLiteral("bm_summaary")}
                                  << QList<int>{int(C::Name), int(C::Jiezhi), int(C::Summary)};
    QTest::newRow("a field named twice comes from its first column")
        << QStringList{QStringLiteral("媒体名称"), QStringLiteral("bm_name")}
        << QList<int>{int(C::Name), int(C::Ignore)};
    QTest::newRow("nothing known")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << QList<int>{0, 0};
}

void TestReaders::headerRecognised() {
    QFETCH(QStringList, header);
    QFETCH(QList<int>, fields);
    QCOMPARE(ColumnMapping::recognise(header, itemColumnNames()).fields(), fields);
}

// A mapping is recognised from one header, corrected by hand for two columns and saved as text. It
// is then applied to a header holding the same captions in another order plus one more. Each field
// follows its caption to its new position, and the extra caption is recognised as Publish.
void TestReaders::savedMappingApplies() {
    const QStringList header{QStringLiteral("题目"), QStringLiteral("类别"),
                             QStringLiteral("标准编号")};
    ColumnMapping chosen = ColumnMapping::recognise(header, itemColumnNames());
    chosen.setField(0, int(ItemColumn::Name));
    chosen.setField(1, int(ItemColumn::Jiezhi));
    const QString saved = chosen.saved(header, itemColumnNames());
    // The next file has the same columns in another order, and one more.
    const QStringList next{QStringLiteral("标准编号"), QStringLiteral("类别"),
                           QStringLiteral("题目"), QStringLiteral("出版者")};
    QCOMPARE(ColumnMapping::fromSaved(saved, next, itemColumnNames()).fields(),
             (QList<int>{int(ItemColumn::Bookid), int(ItemColumn::Jiezhi), int(ItemColumn::Name),
                         int(ItemColumn::Publish)}));
}

// Entry point that runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestReaders)
#include "tst_readers.moc"
