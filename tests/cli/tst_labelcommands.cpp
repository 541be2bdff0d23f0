#include <QFile>
#include <QProcess>
#include <QTest>

#include "cli/commands.h"
#include "core/clock.h"
#include "support/testsupport.h"

// "lanyi-media report labels|cards|barcodes": the selection options as the dialogs
// offer them, a PDF written, or a usage error and no file.
class TestLabelCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { world.reset(); }

    void writesPdf_data();
    void writesPdf();

private:
    std::unique_ptr<TestWorld> world;
};

void TestLabelCommands::init() {
    world = std::make_unique<TestWorld>();
    Clock::pin(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
    world->openDatabase();
    // Fields: code, bm_bookno, bm_bookid, copies, date. Item 4's bm_bookid is item 3's with one
    // more digit.
    const QList<std::tuple<int, QString, QString, int, QString>> items{
        {1, "TP311.1/45", "7-302-02368-9", 5, "2025-03-14"},
        {2, "I247.5/123", "7-02-000220-X", 2, "2025-03-13"},
        {3, "G4/1", "7-04-012345-6", 1, "2025-03-14"},
        {4, "G4/2", "7-04-012345-67", 1, "2025-03-10"}};
    for (const auto& [code, bookno, bookid, copies, date] : items)
        execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, "
                                  "bm_bookid, bm_name, bm_number, bm_date) values "
                                  "(%1, 1, '%2', '%3', '题名', %4, '%5 10:00:00')")
                       .arg(code)
                       .arg(bookno, bookid)
                       .arg(copies)
                       .arg(date));
    addOperator("lib1", "secret", {1000});
    world->closeDatabase();
}

void TestLabelCommands::writesPdf_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    // Labels: rows of three labels; cards: one page each.
    QTest::newRow("labels of today") << QStringList{"labels"} << 0 << "2 label rows, 1 page";
    QTest::newRow("labels by prefixes, once per matching prefix")
        << QStringList{"labels", "--prefix", "T", "--prefix", "TP", "--prefix", "I"} << 0
        << "4 label rows, 1 page";
    QTest::newRow("labels from place 23")
        << QStringList{"labels", "--prefix", "TP", "--start", "23"} << 0 << "9 label rows, 2 pages";
    QTest::newRow("labels of a period")
        << QStringList{"labels", "--from", "2025-03-10", "--to", "2025-03-13"} << 0
        << "1 label row, 1 page";
    QTest::newRow("cards of all") << QStringList{"cards", "--all"} << 0 << "4 cards, 4 pages";
    // Numbers are matched whole: 7-04-012345-6 does not also pick item 4's 7-04-012345-67, so two
    // cards and not three.
    QTest::newRow("cards by whole standard numbers")
        << QStringList{"cards", "--isbn", "7-04-012345-6", "--isbn", "7-02-000220-X"} << 0
        << "2 cards, 2 pages";
    // Barcode labels: one page a sheet, one label per copy (7 today).
    QTest::newRow("barcodes of today") << QStringList{"barcodes"} << 0 << "1 label sheet, 1 page";
    // With no --stock the sheet is 3x8, as the row name says; starting at place 20 carries the
    // labels onto a second sheet.
    QTest::newRow("barcodes from place 20 of 3x8")
        << QStringList{"barcodes", "--start", "20"} << 0 << "2 label sheets, 2 pages";
    QTest::newRow("barcodes from place 34 of 4x10")
        << QStringList{"barcodes", "--stock", "4x10", "--start", "34"} << 0
        << "1 label sheet, 1 page";
    // Place 25 lies past the 24 places of the default 3x8 sheet and is refused; the 4x10 stock has
    // 40 places, so place 34 above is taken.
    QTest::newRow("barcodes: place 25 is on 4x10 only")
        << QStringList{"barcodes", "--start", "25"} << 2 << "";
    QTest::newRow("barcodes: unknown stock")
        << QStringList{"barcodes", "--stock", "2x7"} << 2 << "";
    // Places count from 1, so both 0 and a place past the label sheet are refused.
    QTest::newRow("start off the sheet") << QStringList{"labels", "--start", "25"} << 2 << "";
    QTest::newRow("start before the sheet") << QStringList{"labels", "--start", "0"} << 2 << "";
    QTest::newRow("two selections") << QStringList{"cards", "--all", "--prefix", "G"} << 2 << "";
    QTest::newRow("labels take no --isbn") << QStringList{"labels", "--isbn", "1"} << 2 << "";
}

void TestLabelCommands::writesPdf() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    const QString pdf = world->dir() + QStringLiteral("/out.pdf");
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const QStringList command =
        QStringList{"lanyi-media", "report"} + arguments +
        QStringList{"--pdf",           pdf,
                    "--source",        "sqlite:" + world->dir() + "/media.db",
                    "--user",          "lib1",
                    "--password-file", writePasswordFile(world->dir() + "/lib1.pass", "secret")};
    QCOMPARE(CommandLine::run(command, out, err), exitCode);
    // A PDF exists after each success and after no refusal.
    QCOMPARE(QFile::exists(pdf), exitCode == 0);
    if (exitCode == 0) {
        QVERIFY2(outText.contains(said), qPrintable(outText));
        QVERIFY(errText.isEmpty());
    } else {
        // For refusals only some error text is required; the said column is empty for them.
        QVERIFY(!errText.isEmpty());
    }
}

QTEST_MAIN(TestLabelCommands)
#include "tst_labelcommands.moc"
