/*
 * Compares the program's own PDF output with the same report painted through QPdfWriter, for
 * several report kinds. Each case builds a ReportJob, writes it with ReportOutput::writePdf and
 * paints it with ReportOutput::paintReport. External tools then check the results: qpdf checks the
 * file, pdftotext -bbox gives every word's place, and pdftoppm renders the first page so the two
 * renderings can be compared square by square. A second test checks that characters beyond the
 * Basic Multilingual Plane come back out of a card's PDF text.
 */
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include "print/barcodelabels.h"
#include "print/cardreport.h"
#include "print/itemselection.h"
#include "print/labelgrid.h"
#include "print/labelreport.h"
#include "print/mediaqd.h"
#include "print/mediasb.h"
#include "print/reportjob.h"
#include "print/userwork.h"
#include "support/testsupport.h"

// The program's PDF files against the same pages painted on Qt's PDF
// writer: every word in the same place, the same marks on the page, a file
// that PDF tools accept.
class TestPdfWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void drawsAsThePainter_data();
    void drawsAsThePainter();
    void givesBackCharactersBeyondTheBasicPlane();

private:
    std::unique_ptr<TestWorld> world;
};

namespace {

// Converts points to millimetres: 72 points make 25.4 mm, so a word at x = 72 pt sits 25.4 mm from
// the left.
constexpr double kMmPerPoint = 25.4 / 72;

// Runs a tool and returns its standard output. A tool that takes more than two minutes ends the
// whole test run, and the exit code is stored only when a pointer is given.
QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        qFatal("%s did not finish (poppler-utils and qpdf are needed)", qPrintable(program));
    if (exitCode) *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

struct Word {
    int page;
    QString text;
    QRectF box;  // millimetres
};

// The pattern matches either a page start or one word with its box. Each "<page" raises the page
// number, so words on the first page carry 1; the coordinates are read in points and converted to
// millimetres.
QList<Word> words(const QString& pdf) {
    const QString html = QString::fromUtf8(run(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"}));
    static const QRegularExpression word(
        QStringLiteral("<page|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<Word> list;
    int page = 0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page")) {
            ++page;
            continue;
        }
        list << Word{
            page, m.captured(5),
            QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) * kMmPerPoint,
                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()) * kMmPerPoint)};
    }
    return list;
}

// The first page, rendered in grey at 254 dpi: ten pixels a millimetre.
constexpr int kBlock = 10;
// Renders only page 1. With -singlefile, pdftoppm writes stem.png without a page number, and that
// image is read back as 8-bit grey.
QImage rendered(const QString& pdf) {
    const QString stem = pdf + QStringLiteral("-page");
    run(QStringLiteral("pdftoppm"),
        {"-r", "254", "-gray", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, stem});
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The mean grey of the square of kBlock pixels at left, top.
int blockGrey(const QImage& image, int left, int top) {
    int sum = 0;
    for (int y = top; y < top + kBlock; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = left; x < left + kBlock; ++x) sum += line[x];
    }
    return sum / (kBlock * kBlock);
}

// Inserts items 1 to count on the LibDB connection with one prepared statement. Each pass binds
// the code, a bm_jiezhi that cycles 2, 3, 1, the call number I247.5/code and a numbered title, in
// placeholder order.
void addItems(int count) {
    QSqlQuery insert(QSqlDatabase::database(QStringLiteral("LibDB")));
    insert.prepare(QStringLiteral(
        "insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_name, bm_author, bm_publish, "
        "bm_number, bm_price, bm_long, bm_summaary, bm_date, bm_user) "
        "values (?, ?, ?, ?, '王小明 编', '人民音像出版社', 1, 12.5, 60, '简介', "
        "'2002-05-17', '001 张三')"));
    for (int code = 1; code <= count; ++code) {
        insert.addBindValue(code);
        insert.addBindValue(1 + code % 3);
        insert.addBindValue(QStringLiteral("I247.5/%1").arg(code));
        insert.addBindValue(QStringLiteral("红楼梦（第%1集）Dream of the Red Chamber").arg(code));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
}

}  // namespace

void TestPdfWriter::drawsAsThePainter_data() {
    QTest::addColumn<QString>("report");
    QTest::newRow("inventory") << "inventory";
    QTest::newRow("book form") << "bookform";
    QTest::newRow("workload") << "workload";
    QTest::newRow("cards with barcode") << "cards";
    QTest::newRow("spine labels") << "labels";
    QTest::newRow("barcode labels") << "barcodes";
}

void TestPdfWriter::drawsAsThePainter() {
    QFETCH(QString, report);
    world->openDatabase();
    addItems(60);
    ReportJob job;
    // Each row builds one report: three from the database, a card with a Code 128 barcode, four
    // spine labels, or two barcode labels on the first label stock.
    if (report == "inventory") {
        job = TMediaQD::create({}, {}, QStringLiteral("澜驿中学"));
    } else if (report == "bookform") {
        job = TMediaSB::create({}, {}, QStringLiteral("澜驿中学"));
    } else if (report == "workload") {
        job = TUserWork::create({}, QStringLiteral("澜驿中学"));
    } else if (report == "cards") {
        CardItem card;
        card.name = QStringLiteral("红楼梦／第一集");
        card.author = QStringLiteral("王小明 编");
        card.publish = QStringLiteral("人民音像出版社");
        card.bookno = QStringLiteral("I247.5/12");
        card.code = 1234;
        card.price = 12.5;
        job = cardReport({card}, {}, Symbology::Code128);
    } else if (report == "labels") {
        QStringList entries;
        for (const int code : {1, 2, 3, 4})
            entries << ItemSelection::displayEntry(
                ItemSelection::sortedEntry(ItemSelection::Kind::Labels,
                                           QStringLiteral("I247.5/%1").arg(code), 1,
                                           QStringLiteral("红楼梦"), code),
                20);
        job = labelReport(makeLabelGrid(entries));
    } else {
        job = barcodeLabelReport({QStringLiteral("1001"), QStringLiteral("1002")},
                                 labelStocks().first(),
                                 {Symbology::Code128, QStringLiteral("澜驿中学"), {}});
    }
    const QString ours = world->dir() + QStringLiteral("/ours.pdf");
    const QString qt = world->dir() + QStringLiteral("/qt.pdf");
    ReportOutput::writePdf(job, ours);
    {
        // Qt's version is painted at 600 dpi with the job's page layout, calling newPage between
        // pages. The block closes the writer, so the file is complete before the tools read it.
        QPdfWriter writer(qt);
        writer.setResolution(600);
        writer.setPageLayout(job.setup.pageLayout());
        ReportOutput::paintReport(job, writer, [&writer] { writer.newPage(); });
    }

    int status = 0;
    // qpdf --check must succeed, and its output is shown on failure.
    const QByteArray check = run(QStringLiteral("qpdf"), {"--check", ours}, &status);
    QVERIFY2(status == 0, check.constData());

    // Every word where the painter puts it, to a few hundredths of a millimetre.
    const QList<Word> expected = words(qt);
    const QList<Word> written = words(ours);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(written.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Word& want = expected.at(i);
        const Word& got = written.at(i);
        QCOMPARE(got.page, want.page);
        QCOMPARE(got.text, want.text);
        const QPointF offBy = got.box.topLeft() - want.box.topLeft();
        const double widthOffBy = got.box.width() - want.box.width();
        QVERIFY2(qAbs(offBy.x()) < 0.05 && qAbs(offBy.y()) < 0.05 && qAbs(widthOffBy) < 0.05,
                 qPrintable(QStringLiteral("\"%1\" on page %2 is off by %3, %4 mm, %5 mm wider")
                                .arg(want.text)
                                .arg(want.page)
                                .arg(offBy.x())
                                .arg(offBy.y())
                                .arg(widthOffBy)));
    }

    // The same glyphs, rules and bars: the pages rendered and averaged over
    // squares of a millimetre differ only where two rasterisers smooth an
    // edge differently.
    const QImage wanted = rendered(qt);
    const QImage got = rendered(ours);
    QCOMPARE(got.size(), wanted.size());
    qsizetype inked = 0, differing = 0;
    // Walks every whole 10-pixel square of Qt's render. A square counts as inked when its mean
    // grey is below 224, and as differing when our render's mean is more than 32 away.
    for (int top = 0; top + kBlock <= wanted.height(); top += kBlock)
        for (int left = 0; left + kBlock <= wanted.width(); left += kBlock) {
            const int a = blockGrey(wanted, left, top);
            inked += a < 224;
            differing += qAbs(a - blockGrey(got, left, top)) > 32;
        }
    QVERIFY(inked > 0);
    // Fewer than one square in a hundred inked ones may differ: with 500 inked squares, at most 4.
    QVERIFY2(differing * 100 < inked,
             qPrintable(QStringLiteral("%1 of %2 inked squares differ").arg(differing).arg(inked)));
}

void TestPdfWriter::givesBackCharactersBeyondTheBasicPlane() {
    // Extension B comes from the fallback font, a TrueType face.
    CardItem card;
    card.name = QStringLiteral("𠀀𠀁学");
    card.bookno = QStringLiteral("I247/1");
    const QString pdf = world->dir() + QStringLiteral("/card.pdf");
    const ReportWritten written = ReportOutput::writePdf(cardReport({card}), pdf);
    // No character was reported as unprintable, and pdftotext gives the same three characters
    // back.
    QCOMPARE(written.unprintable, 0);
    QVERIFY(QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, "-"}))
                .contains(QStringLiteral("𠀀𠀁学")));
}

QTEST_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
