/*
 * Tests the barcode printing path from symbol to printed page. encodeBarcode and moduleWidthFor
 * are checked on the symbol alone. barcodeLabelReport and barcodeLabelReportFor build label sheets
 * whose pages are counted by school-name texts and fill items, and cardReport is compared with and
 * without a barcode. The strongest checks write a PDF, rasterise it with pdftoppm at 300 dpi, cut
 * the image into the stock's cells and decode each cell with zbarimg, while pdftotext word boxes
 * check that the texts sit centred in their cells. Each test gets a fresh TestWorld from init,
 * whose directory holds every generated file, and cleanup destroys it.
 */
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include "core/dberror.h"
#include "print/barcode.h"
#include "print/barcodelabels.h"
#include "print/cardreport.h"
#include "print/itemselection.h"
#include "print/labelgrid.h"
#include "print/reportfonts.h"
#include "support/testsupport.h"

namespace {
// PDF points per millimetre: 72 points to the inch over 25.4 mm to the inch, so pdftotext
// coordinates divided by it come out in mm, e.g. 72 pt becomes 25.4 mm.
constexpr double kPointsPerMm = 72 / 25.4;
// Raster resolution handed to pdftoppm; the same value converts cell rectangles from mm to pixels,
// so the crops line up with the rendered page.
constexpr int kDpi = 300;
// Printed on every label, so sheetsAndPages counts the labels on a page by how many texts equal
// it.
const QString kSchool = QStringLiteral("澜驿实验中学");

// Builds one Labels entry with a fixed class number and title, in the display form that
// barcodeLabelReport and barcodeLabelReportFor take; copies defaults to a single label.
QString entry(int code, int copies = 1, const QString& title = QStringLiteral("红楼梦")) {
    return ItemSelection::displayEntry(
        ItemSelection::sortedEntry(ItemSelection::Kind::Labels, QStringLiteral("I247.5/1"), copies,
                                   title, code),
        20);
}

// One single-copy entry per code, keeping the order of the codes.
QStringList entries(const QList<int>& codes) {
    QStringList list;
    for (const int code : codes) list << entry(code);
    return list;
}

// Consecutive codes from first, e.g. codesFrom(1, 3) gives 1, 2, 3; a count of 0 gives an empty
// list.
QList<int> codesFrom(int first, int count) {
    QList<int> codes;
    for (int i = 0; i < count; ++i) codes << first + i;
    return codes;
}

// A missing stock aborts the whole run through qFatal, so the returned reference is never null and
// callers need no check.
const LabelStock& stock(const QString& name) {
    const LabelStock* found = findLabelStock(name);
    if (!found) qFatal("no stock %s", qPrintable(name));
    return *found;
}

// Runs a tool synchronously and returns its stdout decoded as UTF-8, ignoring stderr. A tool that
// fails to start or runs past 120 seconds makes waitForFinished return false, and the run aborts.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        qFatal("%s did not finish (poppler-utils and zbar-tools are needed)", qPrintable(program));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each file's decoded symbols, from zbarimg's XML: file name -> data.
QHash<QString, QStringList> decodeFiles(const QStringList& files) {
    QHash<QString, QStringList> decoded;
    // All files go into one zbarimg call, so the tool starts only once however many cells are
    // decoded.
    QXmlStreamReader xml(run(QStringLiteral("zbarimg"), QStringList{"--xml", "-q"} + files));
    // zbarimg writes a source element for each file, followed by that file's data elements, so
    // each data text is filed under the latest source. A file with no symbol gets no key, and
    // value() on it returns an empty list.
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        // Only the bare file name is kept, so callers look results up as e.g. cell3.png, whatever
        // directory the files were in.
        if (xml.name() == QLatin1String("source"))
            source = QFileInfo(xml.attributes().value("href").toString()).fileName();
        else if (xml.name() == QLatin1String("data"))
            decoded[source] << xml.readElementText();
    }
    return decoded;
}

// One word from pdftotext's bounding-box output, with its box converted to mm; pages count from 1.
struct Word {
    QString text;
    QRectF mm;  // on the page, from its top-left corner
    int page = 0;
};

QList<Word> wordsOf(const QString& pdf) {
    QList<Word> words;
    // -bbox writes an HTML document with one word element per word, and "-" sends it to stdout.
    const QString html = run(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
    const QRegularExpression pageStart(QStringLiteral("<page "));
    const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    int page = 0;
    // Splitting at each page tag leaves the preamble as the first part, which mid(1) drops, so the
    // nth remaining part holds page n's words.
    for (const QString& part : html.split(pageStart).mid(1)) {
        ++page;
        for (auto it = word.globalMatch(part); it.hasNext();) {
            const auto m = it.next();
            const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
            const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
            // Coordinates arrive in points from the page's top-left; dividing both corners by
            // kPointsPerMm gives the box in mm.
            words << Word{m.captured(5), QRectF(topLeft / kPointsPerMm, bottomRight / kPointsPerMm),
                          page};
        }
    }
    return words;
}

// The tests treat a nonzero count of Fill items as bars having been drawn on the page.
int fills(const ReportPage& page) {
    return int(std::count_if(page.items.cbegin(), page.items.cend(), [](const ReportItem& item) {
        return item.kind == ReportItem::Kind::Fill;
    }));
}
}  // namespace

// Barcodes of item codes: the symbols, the label sheets a scanner reads back
// label by label, and the barcode on catalogue cards.
class TestBarcodes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test function starts from a fresh world, so settings written by one test, such as the
    // symbology, do not carry into the next.
    void init() { world_ = std::make_unique<TestWorld>(); }
    void cleanup() { world_.reset(); }

    void symbolHasQuietZonesAndModules_data();
    void symbolHasQuietZonesAndModules();
    void tooLongForTheLabelStops();
    void sheetsAndPages_data();
    void sheetsAndPages();
    void everyLabelScansInItsCell_data();
    void everyLabelScansInItsCell();
    void symbologyIsAWorkstationSetting();
    void cardCarriesBarcodeWithoutMovingText();
    void cardWithFullCornerGoesWithout();

private:
    std::unique_ptr<TestWorld> world_;
};

// Rows cover a one-digit code, the largest int item code, an odd digit count for Code 128, and
// Code 39.
void TestBarcodes::symbolHasQuietZonesAndModules_data() {
    QTest::addColumn<Symbology>("symbology");
    QTest::addColumn<QString>("text");
    QTest::newRow("Code 128, one digit") << Symbology::Code128 << "1";
    QTest::newRow("Code 128, largest item code") << Symbology::Code128 << "2147483647";
    QTest::newRow("Code 128, odd digit count") << Symbology::Code128 << "10021";
    QTest::newRow("Code 39") << Symbology::Code39 << "10021";
}

void TestBarcodes::symbolHasQuietZonesAndModules() {
    QFETCH(Symbology, symbology);
    QFETCH(QString, text);
    const BarcodeSymbol symbol = encodeBarcode(text, symbology);
    QCOMPARE(symbol.text, text);
    QCOMPARE(symbol.quietZone, 10);
    QVERIFY(!symbol.bars.isEmpty());
    // Bars start at the symbol's edge, end at its other edge, never touch.
    QCOMPARE(symbol.bars.first().left, 0);
    QCOMPARE(symbol.bars.last().left + symbol.bars.last().width, symbol.width);
    // Each bar must start strictly after the previous one ends, so there is at least one space
    // between neighbours.
    for (qsizetype i = 1; i < symbol.bars.size(); ++i)
        QVERIFY(symbol.bars[i].left > symbol.bars[i - 1].left + symbol.bars[i - 1].width);
    // Modules come in whole hundredths of an inch and never below 0.25 mm.
    const double module = moduleWidthFor(symbol, 100, 1);
    QVERIFY(module >= 0.25);
    // Dividing by 0.254 turns mm into hundredths of an inch; times 1000, mod 1000 is zero only for
    // a whole number, e.g. 0.508 mm gives 2000 % 1000 == 0.
    QCOMPARE(qRound(module / 0.254 * 1000) % 1000, 0);
    // totalWidth modules at the chosen width must fit the 100 mm passed in.
    QVERIFY(symbol.totalWidth() * module <= 100);
    // At the smallest allowed step of 0.254 mm the symbol needs totalWidth*0.254 mm; 0.01 mm less
    // leaves no allowed module width, which moduleWidthFor reports as 0.0.
    QCOMPARE(moduleWidthFor(symbol, symbol.totalWidth() * 0.254 - 0.01, 1), 0.0);
}

void TestBarcodes::tooLongForTheLabelStops() {
    // Text that Code 39 cannot encode is rejected by encodeBarcode itself as InputError.
    QVERIFY_THROWS_EXCEPTION(InputError, encodeBarcode(QStringLiteral("条码"), Symbology::Code39));
    // The largest item code fits both stocks in either symbology; a label
    // too narrow for it stops the report rather than print bars too thin.
    for (const LabelStock& sheet : labelStocks())
        for (const Symbology symbology : {Symbology::Code128, Symbology::Code39})
            barcodeLabelReport(entries({2147483647}), sheet, {symbology, kSchool, {}}).layout();
    // A 40 mm wide copy of the 4x10 stock. Building the job does not throw; only layout() is
    // expected to throw, so the job is built first.
    LabelStock narrow = stock("4x10");
    narrow.label.setWidth(40);
    const ReportJob job =
        barcodeLabelReport(entries({2147483647}), narrow, {Symbology::Code39, kSchool, {}});
    QVERIFY_THROWS_EXCEPTION(InputError, job.layout());
}

// Columns: stock name, ticked entries, the 1-based place the first label goes to, and the label
// count expected on each page in turn.
void TestBarcodes::sheetsAndPages_data() {
    QTest::addColumn<QString>("stockName");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("labelsPerPage");
    // With nothing to print there is still one page, and it has no labels and no fill items.
    QTest::newRow("nothing ticked: one empty page") << "3x8" << QStringList{} << 1 << QList<int>{0};
    QTest::newRow("no copies: one empty page")
        << "3x8" << QStringList{entry(5, 0)} << 7 << QList<int>{0};
    QTest::newRow("3x8 exactly full") << "3x8" << entries(codesFrom(1, 24)) << 1 << QList<int>{24};
    QTest::newRow("3x8 from place 7, exactly full")
        << "3x8" << entries(codesFrom(1, 18)) << 7 << QList<int>{18};
    // Starting at place 7 skips six places, leaving 24 - 6 = 18, so a 19th label spills onto a
    // second page.
    QTest::newRow("3x8 from place 7, one over")
        << "3x8" << entries(codesFrom(1, 19)) << 7 << QList<int>{18, 1};
    // 241 labels fill ten pages of 24 (240), with one left over on page eleven.
    QTest::newRow("241 on 3x8") << "3x8" << entries(codesFrom(1, 241)) << 1
                                << (QList<int>(10, 24) << 1);
    // 39 copies of one item plus 2 of another make 41 labels: 40 fill the 4x10 sheet and one goes
    // to page two.
    QTest::newRow("copies make labels side by side")
        << "4x10" << QStringList{entry(3, 39), entry(4, 2)} << 1 << QList<int>{40, 1};
}

// One sheet a page; the labels of each page counted by their code text.
void TestBarcodes::sheetsAndPages() {
    QFETCH(QString, stockName);
    QFETCH(QStringList, ticked);
    QFETCH(int, start);
    QFETCH(QList<int>, labelsPerPage);
    const LabelStock& sheet = stock(stockName);
    const ReportDocument document =
        barcodeLabelReportFor(ticked, sheet, start, {Symbology::Code128, kSchool, {}}).layout();
    QList<int> labels;
    for (const ReportPage& page : document.pages) {
        // Every page is A4 in millimetres, whatever the stock.
        QCOMPARE(page.size, QSizeF(210, 297));
        // Each label carries the school name once, so the count of that text is the page's label
        // count.
        labels << int(page.texts().count(kSchool));
        // Fill items appear exactly on the pages that have labels.
        QCOMPARE(fills(page) > 0, labels.last() > 0);
    }
    QCOMPARE(labels, labelsPerPage);
}

void TestBarcodes::everyLabelScansInItsCell_data() {
    QTest::addColumn<QString>("stockName");
    QTest::addColumn<Symbology>("symbology");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<int>("start");
    // Rows end with the largest item code where they can, so the widest symbol is also scanned; a
    // start of 7 leaves the first six cells empty.
    QTest::newRow("3x8 full sheet, largest code")
        << "3x8" << Symbology::Code128 << (codesFrom(1, 23) << 2147483647) << 1;
    QTest::newRow("3x8 from place 7") << "3x8" << Symbology::Code128 << codesFrom(10001, 18) << 7;
    QTest::newRow("4x10 full sheet, largest code")
        << "4x10" << Symbology::Code128 << (codesFrom(99990, 39) << 2147483647) << 1;
    QTest::newRow("4x10 from place 7, Code 39, largest code")
        << "4x10" << Symbology::Code39 << (codesFrom(1000, 33) << 2147483647) << 7;
}

// The sheet rendered at 300 dpi, cut into the stock's cells: every cell
// scans as its own item code (an empty one as nothing), and the texts stand
// centred in their cells.
void TestBarcodes::everyLabelScansInItsCell() {
    QFETCH(QString, stockName);
    QFETCH(Symbology, symbology);
    QFETCH(QList<int>, codes);
    QFETCH(int, start);
    const LabelStock& sheet = stock(stockName);
    const QString pdf = world_->dir() + "/labels.pdf";
    const ReportWritten written = ReportOutput::writePdf(
        barcodeLabelReportFor(entries(codes), sheet, start, {symbology, kSchool, {}}), pdf);
    // No row holds more labels than one sheet, so the whole job must fit on a single page.
    QCOMPARE(written.pages, 1);

    // -singlefile writes page.png with no page-number suffix, which the QImage below loads by that
    // name.
    run(QStringLiteral("pdftoppm"), {"-r", QString::number(kDpi), "-gray", "-png", "-singlefile",
                                     pdf, world_->dir() + "/page"});
    const QImage page(world_->dir() + "/page.png");
    QVERIFY(!page.isNull());
    const double pxPerMm = kDpi / 25.4;
    QStringList files;
    for (int place = 0; place < sheet.perSheet(); ++place) {
        const QRectF cell = sheet.cell(place);
        // Cell rectangles in mm become pixel rectangles at about 11.81 px per mm (300 / 25.4),
        // each edge rounded separately.
        const QRect px(qRound(cell.left() * pxPerMm), qRound(cell.top() * pxPerMm),
                       qRound(cell.width() * pxPerMm), qRound(cell.height() * pxPerMm));
        // Files are named by place, so results keyed by bare file name map back to their places.
        files << QStringLiteral("%1/cell%2.png").arg(world_->dir()).arg(place);
        QVERIFY(page.copy(px).save(files.last()));
    }
    const QHash<QString, QStringList> decoded = decodeFiles(files);
    for (int place = 0; place < sheet.perSheet(); ++place) {
        // Place counts from 0 and start from 1, so codes[0] lands at place start - 1; with start
        // 7, places 0 to 5 get a negative index and expect nothing.
        const int index = place - (start - 1);
        const QStringList expected = index >= 0 && index < codes.size()
                                         ? QStringList{QString::number(codes[index])}
                                         : QStringList{};
        // An empty cell must decode to nothing, and a filled cell to exactly its own code, so a
        // symbol reaching into a neighbouring cell would fail here.
        QCOMPARE(decoded.value(QStringLiteral("cell%1.png").arg(place)), expected);
    }

    // The code under the bars, the title and the school name, each centred
    // in its cell and inside it.
    const QList<Word> words = wordsOf(pdf);
    for (qsizetype index = 0; index < codes.size(); ++index) {
        // The same start offset maps each code's index to its cell.
        const QRectF cell = sheet.cell(int(index) + start - 1);
        for (const QString& text : {QString::number(codes[index]), kSchool}) {
            const auto word = std::find_if(words.cbegin(), words.cend(), [&](const Word& w) {
                // The school name appears in every cell, so a word is matched by its text and by
                // its centre lying inside this cell.
                return w.text == text && cell.contains(w.mm.center());
            });
            QVERIFY2(word != words.cend(), qPrintable(text));
            // Horizontal centring is allowed 0.3 mm of error.
            QVERIFY2(qAbs(word->mm.center().x() - cell.center().x()) <= 0.3,
                     qPrintable(QStringLiteral("%1 at %2, cell centre %3")
                                    .arg(text)
                                    .arg(word->mm.center().x())
                                    .arg(cell.center().x())));
            // The word box may overhang the cell's right and bottom edges by up to 0.3 mm, but not
            // its left or top edges.
            QVERIFY2(cell.adjusted(0, 0, 0.3, 0.3).contains(word->mm),
                     qPrintable(QStringLiteral("%1 leaves its cell").arg(text)));
        }
    }
}

// Starts from the defaults of the fresh world: Code 128, with card barcodes on. Each write must
// report success and then be read straight back.
void TestBarcodes::symbologyIsAWorkstationSetting() {
    QCOMPARE(readSymbology(), Symbology::Code128);
    QVERIFY(writeSymbology(Symbology::Code39));
    QCOMPARE(readSymbology(), Symbology::Code39);
    QVERIFY(readCardBarcode());
    QVERIFY(writeCardBarcode(false));
    QVERIFY(!readCardBarcode());
}

// Lays out the same card without and with a Code 128 barcode, and compares the two pages item by
// item.
void TestBarcodes::cardCarriesBarcodeWithoutMovingText() {
    CardItem card;
    card.code = 1021;
    card.bookno = QStringLiteral("I247.5/123");
    card.name = QStringLiteral("红楼梦");
    card.author = QStringLiteral("曹雪芹");
    card.bookid = QStringLiteral("7-02-000220-X");
    card.number = 2;
    const ReportPage plain = cardReport({card}).layout().pages.value(0);
    const ReportPage barcoded = cardReport({card}, {}, Symbology::Code128).layout().pages.value(0);
    QCOMPARE(fills(plain), 0);
    QVERIFY(fills(barcoded) > 0);
    // The card's own texts stay where they were; the code joins them.
    QList<ReportItem> texts;
    // Leaving out the human-readable code 1021, the barcoded page's text items must match the
    // plain page's items in order, text and rectangle alike.
    for (const ReportItem& item : barcoded.items)
        if (item.kind == ReportItem::Kind::Text && item.text != QLatin1String("1021"))
            texts << item;
    QCOMPARE(texts.size(), plain.items.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QCOMPARE(texts[i].text, plain.items[i].text);
        QCOMPARE(texts[i].rect, plain.items[i].rect);
    }
    // In the lower right corner of the printed area, clear of every text.
    for (const ReportItem& item : barcoded.items) {
        if (item.kind != ReportItem::Kind::Fill) continue;
        // Bars lie between 75 and 140 mm across and between 40 and 65 mm down, with 1e-6 mm of
        // slack on the right edge.
        QVERIFY(item.rect.left() > 75 && item.rect.right() <= 140 + 1e-6);
        QVERIFY(item.rect.top() > 40 && item.rect.bottom() <= 65);
        // Each text's extent is its measured width from ReportFonts::textWidth, not its rect, so
        // bars may lie inside a text's rect but not over its characters.
        for (const ReportItem& text : plain.items)
            QVERIFY(
                !QRectF(text.rect.topLeft(),
                        QSizeF(ReportFonts::textWidth(text.text, text.font), text.rect.height()))
                     .intersects(item.rect));
    }
    // And a scanner reads it off the printed card.
    const QString pdf = world_->dir() + "/card.pdf";
    ReportOutput::writePdf(cardReport({card}, {}, Symbology::Code128), pdf);
    run(QStringLiteral("pdftoppm"), {"-r", QString::number(kDpi), "-gray", "-png", "-singlefile",
                                     pdf, world_->dir() + "/card"});
    // The whole card raster must decode to exactly one symbol, the item code.
    QCOMPARE(decodeFiles({world_->dir() + "/card.png"}).value("card.png"), QStringList{"1021"});
}

void TestBarcodes::cardWithFullCornerGoesWithout() {
    CardItem card;
    card.code = 7;
    card.bookno = QStringLiteral("TP311.12/1");
    // Long enough to fill the block down to its last line, full width.
    card.name = QString(40, QChar(0x5f71));
    card.author = QString(30, QChar(0x4e25));
    card.publish = QString(20, QChar(0x6e05));
    const ReportPage page = cardReport({card}, {}, Symbology::Code128).layout().pages.value(0);
    // With the corner full, the card is laid out with no fill items at all.
    QCOMPARE(fills(page), 0);
}

QTEST_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
