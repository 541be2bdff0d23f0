/*
 * Tests how call numbers become spine labels and how label grids are stored. splitCallNumber and
 * labelCell are checked on their own. makeLabelGrid turns ticked entries and a start place into
 * rows of three places, which layout() reduces to strings for comparison. The database tests write
 * grids into lib_prtno with writeLabelGrid on each backend. They also start a separate
 * worktableworker process as a second workstation, to show that a held table makes the other wait
 * and that a refused write lets the table go.
 */
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include "core/dberror.h"
#include "data/worktable.h"
#include "print/itemselection.h"
#include "print/labelgrid.h"
#include "support/itemrows.h"

namespace {
// A listed label entry, as the operator ticks it.
QString entry(const QString& callNumber, int copies, int code = 1) {
    return ItemSelection::displayEntry(
        ItemSelection::sortedEntry(ItemSelection::Kind::Labels, callNumber, copies,
                                   QStringLiteral("题名"), code),
        20);
}

// "line1 line2 line3" of one label, "-" for an empty place.
QString label(const LabelRow& row, int place) {
    // A place prints as "-" only when all three cells are null. Cells that are empty but not null
    // still print, as with G4, whose third line is an empty string and leaves a trailing space.
    const auto& cells = row.cells[place];
    if (cells[0].isNull() && cells[1].isNull() && cells[2].isNull()) return QStringLiteral("-");
    return cells[0] + QLatin1Char(' ') + cells[1] + QLatin1Char(' ') + cells[2];
}

// One string per row: its sequence number, then the three places separated by bars.
QStringList layout(const QList<LabelRow>& rows) {
    QStringList lines;
    for (const LabelRow& row : rows)
        lines << row.sequence + QLatin1String(": ") + label(row, 0) + QLatin1String(" | ") +
                     label(row, 1) + QLatin1String(" | ") + label(row, 2);
    return lines;
}

// LANYI_WORKTABLE_WORKER names the worker when it is set. Otherwise the test uses worktableworker
// from the test program's own folder.
QString workerPath() {
    const QString named = qEnvironmentVariable("LANYI_WORKTABLE_WORKER");
    return named.isEmpty() ? QCoreApplication::applicationDirPath() + "/worktableworker" : named;
}
}  // namespace

class TestLabels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void split_data();
    void split();
    void cellsAreCutOnWholeCharacters_data();
    void cellsAreCutOnWholeCharacters();
    void grid_data();
    void grid();
    void gridIsWrittenAndReadBack_data() { addBackendRows(); }
    void gridIsWrittenAndReadBack();
    void secondWorkstationWaits_data() { addBackendRows(); }
    void secondWorkstationWaits();
    void refusedGridLetsTheTableGo_data() { addBackendRows(); }
    void refusedGridLetsTheTableGo();

private:
    std::unique_ptr<TestWorld> world;
};

void TestLabels::split_data() {
    QTest::addColumn<QString>("callNumber");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two class letters") << "TP311.1/45" << QStringList{"TP", "311.1", "45"};
    QTest::newRow("digit second") << "I247.5/123" << QStringList{"I", "247.5", "123"};
    QTest::newRow("no slash") << "G4" << QStringList{"G", "4", ""};
    QTest::newRow("empty") << "" << QStringList{"", "", ""};
    QTest::newRow("lower case") << "tp311.1/45" << QStringList{"TP", "311.1", "45"};
    QTest::newRow("slash last") << "TP31/" << QStringList{"TP", "31", ""};
    QTest::newRow("dash kept") << "K825.6-2/5" << QStringList{"K", "825.6-2", "5"};
    QTest::newRow("second slash stays on line 3") << "D9/1/2" << QStringList{"D", "9", "1/2"};
    QTest::newRow("single letter") << "Z" << QStringList{"Z", "", ""};
    QTest::newRow("only a-z upper-cased") << "Jä1/b" << QStringList{"J", "ä1", "B"};
}

void TestLabels::split() {
    QFETCH(QString, callNumber);
    QFETCH(QStringList, lines);
    const LabelText text = splitCallNumber(callNumber);
    QCOMPARE((QStringList{text.line1, text.line2, text.line3}), lines);
}

void TestLabels::cellsAreCutOnWholeCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("fits") << "311.1"
                          << "311.1";
    // A cell holds fifteen digits; a sixteenth is dropped.
    QTest::newRow("fifteen") << "123456789012345"
                             << "123456789012345";
    QTest::newRow("sixteen") << "1234567890123456"
                             << "123456789012345";
    // The expected cell keeps 1 and seven Chinese characters. Counting each Chinese character as
    // two gives 1 + 7 × 2 = 15, and an eighth would make 17.
    QTest::newRow("Chinese never halved") << "1中文中文中文中文"
                                          << "1中文中文中文中";
}

void TestLabels::cellsAreCutOnWholeCharacters() {
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(labelCell(text), cell);
}

void TestLabels::grid_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("rows");
    // Copies of one item sit side by side; rows fill left to right.
    QTest::newRow("5 + 2 copies") << QStringList{entry("TP311.1/45", 5), entry("I247.5/123", 2)}
                                  << 1
                                  << QStringList{"1000000: TP 311.1 45 | TP 311.1 45 | TP 311.1 45",
                                                 "1000001: TP 311.1 45 | TP 311.1 45 | I 247.5 123",
                                                 "1000002: I 247.5 123 | - | -"};
    // Zero and negative copies add no place. The entry with an empty call number still takes one
    // place, whose empty but non-null cells print as blanks.
    QTest::newRow("no copies, negative, empty call number")
        << QStringList{entry("A/1", 0), entry("B/1", -3), entry("", 1)} << 1
        << QStringList{"1000000:    | - | -"};
    QTest::newRow("nothing ticked") << QStringList{} << 1 << QStringList{};
    // With nothing to print, a start place adds no empty rows either.
    QTest::newRow("only zero copies") << QStringList{entry("A/1", 0)} << 5 << QStringList{};
    // Start 5 leaves places 1 to 4 empty: all of row one and the first place of row two.
    QTest::newRow("start at 5") << QStringList{entry("G4", 2)} << 5
                                << QStringList{"1000000: - | - | -", "1000001: - | G 4  | G 4 "};
    // The last two places of a sheet, then on to the next sheet.
    QStringList start23;
    // Places 1 to 22 stay empty: seven blank rows and the first place of the eighth. The sequence
    // number goes on to 1000008 on the next sheet rather than starting again.
    for (int row = 0; row < 7; ++row) start23 << QString::number(1000000 + row) + ": - | - | -";
    start23 << "1000007: - | TP 3 1 | TP 3 1"
            << "1000008: TP 3 1 | - | -";
    QTest::newRow("start at 23") << QStringList{entry("TP3/1", 3)} << 23 << start23;
    // Start 0 is laid out as start 1.
    QTest::newRow("start out of range is clamped")
        << QStringList{entry("G4", 1)} << 0 << QStringList{"1000000: G 4  | - | -"};
}

void TestLabels::grid() {
    QFETCH(QStringList, entries);
    QFETCH(int, start);
    QFETCH(QStringList, rows);
    QCOMPARE(layout(makeLabelGrid(entries, start)), rows);
}

void TestLabels::gridIsWrittenAndReadBack() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // A leftover row from an earlier grid. The count of 3 afterwards shows that writing replaced
    // it with the three new rows.
    execDirect(
        QStringLiteral("insert into lib_prtno (pt_no11, pt_no51) values ('OLD', '0999999')"));
    const QList<LabelRow> made = makeLabelGrid({entry("TP311.1/45", 5), entry("I247.5/123", 2)}, 1);
    const QList<LabelRow> printed = writeLabelGrid(made);
    // What was written reads back the same as what was made.
    QCOMPARE(layout(printed), layout(made));
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_prtno")).toInt(), 3);
    // Row 1000002 has empty second and third places, and the test expects its pt_no33 to read back
    // as null.
    QVERIFY(
        scalar(QStringLiteral("select pt_no33 from lib_prtno where pt_no51='1000002'")).isNull());

    // An empty grid returns no rows and still leaves the table empty.
    QVERIFY(writeLabelGrid({}).isEmpty());
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_prtno")).toInt(), 0);
}

void TestLabels::secondWorkstationWaits() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    QVERIFY2(QFile::exists(workerPath()), "worktableworker not built");
    QProcess other;
    QList<LabelRow> mine;
    // While this workstation holds lib_prtno and its own grid is in the table, the worker starts
    // on four labels of ZZ9/9.
    withWorkTableHeld(QStringLiteral("lib_prtno"), [&] {
        // This workstation has written its grid when the other one starts.
        execDirect(QStringLiteral("delete from lib_prtno"));
        execDirect(QStringLiteral(
            "insert into lib_prtno (pt_no11, pt_no12, pt_no51) values ('A', '1', '1000000')"));
        other.start(workerPath(),
                    {QStringLiteral("labels"), QStringLiteral("ZZ9/9"), QStringLiteral("4")});
        QVERIFY(other.waitForStarted());
        // The worker must still be running after two seconds, and the table must still hold only
        // this workstation's row A.
        QVERIFY2(!other.waitForFinished(2000), "the other workstation did not wait");
        QCOMPARE(scalar(QStringLiteral("select count(*) from lib_prtno")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("select pt_no11 from lib_prtno")).toString(),
                 QStringLiteral("A"));
    });
    // Once the table is let go, the worker must finish within a minute and exit with 0.
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);
    // The other workstation printed its own four labels and nothing of ours.
    QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             QStringList(4, QStringLiteral("ZZ9/9")));
    // No row A remains after the worker has written its grid.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_prtno where pt_no11='A'")).toInt(), 0);
}

void TestLabels::refusedGridLetsTheTableGo() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    QVERIFY2(QFile::exists(workerPath()), "worktableworker not built");
    const QList<LabelRow> made = makeLabelGrid({entry("TP311.1/45", 2)}, 1);
    {
        // Refused inside the transaction that holds the table.
        RefusingTrigger refuse(backend, QStringLiteral("lib_prtno"), QStringLiteral("INSERT"));
        // The refusal is scoped to this block, so the later writes below are not refused.
        QVERIFY_THROWS_EXCEPTION(DbError, writeLabelGrid(made));
    }
    // Another workstation prints at once: the table was let go.
    QProcess other;
    other.start(workerPath(),
                {QStringLiteral("labels"), QStringLiteral("ZZ9/9"), QStringLiteral("1")});
    // The worker must finish within ten seconds, far less than the minute allowed where it had to
    // wait for the table.
    QVERIFY2(other.waitForFinished(10000), "the other workstation waited for a table nobody uses");
    QCOMPARE(other.exitCode(), 0);
    // And so does this one.
    QCOMPARE(layout(writeLabelGrid(made)), layout(made));
    // Two copies fill one row, so one row is stored.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_prtno")).toInt(), 1);
}

LANYI_GUI_TEST_MAIN(TestLabels)
#include "tst_labels.moc"
