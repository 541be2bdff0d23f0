/*
 * Checks the laid-out pages of spine-label sheets and catalogue cards. A label grid from
 * makeLabelGrid goes through labelReport, or a list of CardItem goes through cardReport, and
 * layout() gives a ReportDocument. Its page sizes, text positions in millimetres and fonts are
 * compared with the sheet's fixed geometry. The helpers turn a page's text items into Place values
 * sorted in reading order, and build the same list from the grid constants, so comparePlaces can
 * match them one by one. One test writes a real PDF and measures the words pdfWords reports, to
 * show that the file keeps the layout.
 */
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include "print/cardreport.h"
#include "print/itemselection.h"
#include "print/labelreport.h"
#include "support/pdfwords.h"
#include "support/testsupport.h"

namespace {
// The allowed gap when comparing laid-out positions and widths. The PDF test uses looser bounds
// because it measures glyph boxes in the written file.
constexpr double kTolerance = 0.01;  // mm, on the laid-out document

// Builds one ticked line as the selection list shows it: a Labels entry for the call number and
// copies, with a fixed title and item code 1.
QString entry(const QString& callNumber, int copies) {
    return ItemSelection::displayEntry(
        ItemSelection::sortedEntry(ItemSelection::Kind::Labels, callNumber, copies,
                                   QStringLiteral("题名"), 1),
        20);
}

// Where the label sheet puts things, in millimetres from the paper's edges:
// the printed area starts 3 mm from the left and 7 mm from the top.
const double kCentres[] = {3 + 21.9, 3 + 62.1, 3 + 102.3};
// The tops of a label's three lines below its row's top. Together with kCentres (24.9, 65.1 and
// 105.3 mm, 40.2 mm apart) they fix every text on the sheet.
const double kLineTops[] = {6.3, 12.7, 19.1};
// The distance from one label row to the next. For example, the second row of a sheet starts at 7
// + 29.9 = 36.9 mm.
constexpr double kRowPitch = 29.9;
constexpr double kTopMargin = 7;

// The position of one text: its horizontal centre and top edge, in millimetres. Ordering by top
// and then centre puts a page's texts in reading order, so the actual and expected lists compare
// pairwise however the report stored its items.
struct Place {
    double centre;
    double top;
    bool operator<(const Place& o) const {
        return std::tie(top, centre) < std::tie(o.top, o.centre);
    }
};

// Collects only text items, so items of any other kind on the page do not count, and sorts them
// the same way as expectedPlaces.
QList<Place> placesOf(const ReportPage& page) {
    QList<Place> places;
    for (const ReportItem& item : page.items)
        if (item.kind == ReportItem::Kind::Text)
            places << Place{item.rect.center().x(), item.rect.top()};
    std::sort(places.begin(), places.end());
    return places;
}

// Builds the places a grid should fill. Every row but the last has three labels, the last row has
// labelsInLastRow, and each label has three lines; dx and dy move them all. Example: the second
// row, third line, first label gives centre 24.9 and top 7 + 29.9 + 19.1 = 56.0.
QList<Place> expectedPlaces(int rows, int labelsInLastRow, double dx = 0, double dy = 0) {
    QList<Place> places;
    for (int row = 0; row < rows; ++row)
        for (int line = 0; line < 3; ++line)
            for (int label = 0; label < (row + 1 < rows ? 3 : labelsInLastRow); ++label)
                places << Place{kCentres[label] + dx,
                                kTopMargin + dy + row * kRowPitch + kLineTops[line]};
    std::sort(places.begin(), places.end());
    return places;
}

// The sizes must match first, because the loop indexes both lists. Each pair must then agree
// within kTolerance on centre and top, and the failure message names the index with both
// positions.
void comparePlaces(const QList<Place>& actual, const QList<Place>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QVERIFY2(qAbs(actual[i].centre - expected[i].centre) < kTolerance &&
                     qAbs(actual[i].top - expected[i].top) < kTolerance,
                 qPrintable(QStringLiteral("item %1 at %2/%3, expected %4/%5")
                                .arg(i)
                                .arg(actual[i].centre)
                                .arg(actual[i].top)
                                .arg(expected[i].centre)
                                .arg(expected[i].top)));
    }
}

// A card whose title, author and publisher are runs of one repeated Chinese character, long enough
// that its text overflows the card's block. The other fields hold ordinary values.
CardItem longCard() {
    CardItem card;
    card.code = 7;
    card.bookno = QStringLiteral("TP311.12/1");
    // As long as the columns allow: twelve lines, one more than the block holds.
    card.name = QString(40, QChar(0x5f71));
    card.author = QString(30, QChar(0x4e25));
    card.publish = QString(20, QChar(0x6e05));
    card.pdate = QStringLiteral("1997");
    card.bookid = QStringLiteral("7-302-02368-9");
    card.number = 3;
    card.price = 12.5;
    card.longMinutes = 90;
    return card;
}

}  // namespace

// Each test gets a fresh TestWorld from init and drops it in cleanup, so nothing carries over
// between tests.
class TestLabelReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void labelSheetGeometry();
    void labelFonts();
    void printOffsetMovesEverything();
    void emptyGridPrintsOneEmptyPage();
    void startPositionOnTheSheet();
    void cardGeometry();
    void cardBlockPrintsNoLineBelowIt();
    void labelSheetPdfMeasured();

private:
    std::unique_ptr<TestWorld> world;
};

void TestLabelReports::labelSheetGeometry() {
    // 25 labels: a full sheet of eight rows, and one label on the next.
    const ReportDocument doc = labelReport(makeLabelGrid({entry("TP311.1/45", 25)})).layout();
    QCOMPARE(doc.pages.size(), 2);
    // Page sizes are in millimetres: A4, 210 by 297.
    QCOMPARE(doc.pages[0].size, QSizeF(210, 297));
    // The full sheet holds 8 rows of 3 labels, 72 text items. The second page holds only the first
    // place, with the call number split into its three lines.
    comparePlaces(placesOf(doc.pages[0]), expectedPlaces(8, 3));
    comparePlaces(placesOf(doc.pages[1]), expectedPlaces(1, 1));
    QCOMPARE(doc.pages[1].texts(), (QStringList{"TP", "311.1", "45"}));
}

void TestLabelReports::labelFonts() {
    // With a single label, each of its three texts occurs once, so findText finds the right item.
    const ReportDocument doc = labelReport(makeLabelGrid({entry("TP311.1/45", 1)})).layout();
    const ReportPage& page = doc.pages.first();
    const ReportItem* classLetters = page.findText(QStringLiteral("TP"));
    QVERIFY(classLetters);
    // The class letters use Arial 14 in a centred box 34.1 mm wide. The other two lines use 宋体 14
    // and are also centred.
    QCOMPARE(classLetters->font, (ReportFont{QStringLiteral("Arial"), 14, false}));
    QVERIFY(qAbs(classLetters->rect.width() - 34.1) < kTolerance);
    QVERIFY(classLetters->alignment & Qt::AlignHCenter);
    for (const QString& text : {QStringLiteral("311.1"), QStringLiteral("45")}) {
        const ReportItem* line = page.findText(text);
        QVERIFY(line);
        QCOMPARE(line->font, (ReportFont{QStringLiteral("宋体"), 14, false}));
        QVERIFY(line->alignment & Qt::AlignHCenter);
    }
}

void TestLabelReports::printOffsetMovesEverything() {
    // PrintOffset{12, -5} shifts every place 1.2 mm right and 0.5 mm up, so the offset counts in
    // tenths of a millimetre. Six labels fill exactly two rows.
    const ReportDocument doc =
        labelReport(makeLabelGrid({entry("G4/1", 6)}), PrintOffset{12, -5}).layout();
    QCOMPARE(doc.pages.size(), 1);
    comparePlaces(placesOf(doc.pages[0]), expectedPlaces(2, 3, 1.2, -0.5));
}

void TestLabelReports::emptyGridPrintsOneEmptyPage() {
    // A grid with nothing in it still gives one page, with no items on it.
    const ReportDocument doc = labelReport({}).layout();
    QCOMPARE(doc.pages.size(), 1);
    QVERIFY(doc.pages[0].items.isEmpty());
}

void TestLabelReports::startPositionOnTheSheet() {
    // Start at 23: the last two places of the first sheet, then the next sheet.
    const ReportDocument doc = labelReport(makeLabelGrid({entry("G4/1", 3)}, 23)).layout();
    QCOMPARE(doc.pages.size(), 2);
    const QList<Place> first = placesOf(doc.pages[0]);
    QCOMPARE(first.size(), 6);
    for (const Place& p : first) {
        // Every text lies below the top of the eighth row, 7 + 7 × 29.9 = 216.3 mm, and right of
        // the first column's centre. So places 1 to 22 stay empty and only places 23 and 24 are
        // used.
        QVERIFY(p.top > kTopMargin + 7 * kRowPitch);
        QVERIFY(p.centre > kCentres[0] + 1);
    }
    comparePlaces(placesOf(doc.pages[1]), expectedPlaces(1, 1));
}

void TestLabelReports::cardGeometry() {
    CardItem second = longCard();
    second.bookno.clear();
    second.name = QStringLiteral("短");
    // The middle card has no call number and a one-character title, so a card with little text is
    // laid out on its own page too.
    const ReportDocument doc = cardReport({longCard(), second, longCard()}).layout();
    QCOMPARE(doc.pages.size(), 3);  // one card a page
    const ReportPage& page = doc.pages.first();
    QCOMPARE(page.size, QSizeF(150, 75));
    const ReportItem* callNumber = page.findText(QStringLiteral("TP311.12/1"));
    QVERIFY(callNumber);
    // The call number sits 18.5 mm from the left and 12.1 mm from the top, in bold. The first body
    // line starts at the same left edge, 18.5 mm from the top, is 120.9 mm wide, and uses the same
    // font without bold.
    QVERIFY(qAbs(callNumber->rect.left() - 18.5) < kTolerance);
    QVERIFY(qAbs(callNumber->rect.top() - 12.1) < kTolerance);
    QCOMPARE(callNumber->font, (ReportFont{QStringLiteral("宋体"), 11, true}));
    const QStringList lines = cardLines(longCard());
    const ReportItem* first = page.findText(lines.first());
    QVERIFY(first);
    QVERIFY(qAbs(first->rect.left() - 18.5) < kTolerance);
    QVERIFY(qAbs(first->rect.top() - 18.5) < kTolerance);
    QVERIFY(qAbs(first->rect.width() - 120.9) < kTolerance);
    QCOMPARE(first->font, (ReportFont{QStringLiteral("宋体"), 11, false}));
    // The short card's last line from cardLines appears on its own page.
    QVERIFY(doc.pages[1].texts().contains(cardLines(second).last()));

    // The print offset moves the card too.
    const ReportDocument moved = cardReport({longCard()}, PrintOffset{10, 20}).layout();
    const ReportItem* shifted = moved.pages.first().findText(QStringLiteral("TP311.12/1"));
    QVERIFY(shifted);
    // PrintOffset{10, 20} moves the call number by 1.0 mm and 2.0 mm, again in tenths of a
    // millimetre.
    QVERIFY(qAbs(shifted->rect.left() - 19.5) < kTolerance);
    QVERIFY(qAbs(shifted->rect.top() - 14.1) < kTolerance);
}

void TestLabelReports::cardBlockPrintsNoLineBelowIt() {
    const ReportDocument doc = cardReport({longCard()}).layout();
    const ReportPage& page = doc.pages.first();
    const QStringList lines = cardLines(longCard());
    // Drops the page's first text. The rest must be the leading lines of cardLines in order, so
    // overflowing lines are cut off only at the end.
    const QStringList printed = page.texts().mid(1);
    QVERIFY2(printed.size() < lines.size(), "the test card should not fit its block");
    QCOMPARE(printed, lines.mid(0, printed.size()));
    double lowest = 0;
    for (const ReportItem& item : page.items) lowest = std::max(lowest, item.rect.bottom());
    // No item on the page may reach below 10 + 8.5 + 44.7 = 63.2 mm, beyond the tolerance.
    QVERIFY2(lowest <= 10 + 8.5 + 44.7 + kTolerance, qPrintable(QString::number(lowest)));
}

void TestLabelReports::labelSheetPdfMeasured() {
    QStringList entries;
    // Twenty-four labels of one copy each fill one sheet. Label i has call number TPi/(100+i), so
    // its third line is the only word above 100.
    for (int i = 1; i <= 24; ++i)
        entries << entry(QStringLiteral("TP%1/%2").arg(i).arg(100 + i), 1);
    const QString pdf = world->dir() + QStringLiteral("/labels.pdf");
    const ReportWritten written = ReportOutput::writePdf(labelReport(makeLabelGrid(entries)), pdf);
    QCOMPARE(written.pages, 1);
    const QList<PdfWord> words = pdfWords(pdf);
    QVERIFY2(!words.isEmpty(), "pdftotext -bbox gave no words");
    int checked = 0;
    for (const PdfWord& w : words) {
        // The third line of label i reads 100 + i.
        const int number = w.text.toInt();
        // Other words convert to 0 or to a number of 24 or less, and are skipped.
        if (number <= 100) continue;
        // Label i sits at place i − 1, in column place % 3 and row place / 3. Example: 105 gives
        // place 4, centre 65.1 mm and top 7 + 29.9 + 19.1 = 56.0 mm.
        const int place = number - 101;
        const double centre = kCentres[place % 3];
        const double top = kTopMargin + (place / 3) * kRowPitch + kLineTops[2];
        // These bounds are looser than kTolerance because they measure glyph boxes in the written
        // file, not the laid-out rectangles.
        QVERIFY2(
            qAbs(w.box.center().x() - centre) < 0.2,
            qPrintable(QStringLiteral("%1 centred at %2 mm").arg(w.text).arg(w.box.center().x())));
        QVERIFY2(qAbs(w.box.top() - top) < 0.5,
                 qPrintable(QStringLiteral("%1 top at %2 mm, line top %3")
                                .arg(w.text)
                                .arg(w.box.top())
                                .arg(top)));
        ++checked;
    }
    // All 24 third lines must have been found and checked.
    QCOMPARE(checked, 24);
}

LANYI_GUI_TEST_MAIN(TestLabelReports)
#include "tst_labelreports.moc"
