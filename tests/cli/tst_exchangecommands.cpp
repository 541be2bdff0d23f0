/*
 * Runs the import and export commands through CommandLineRun, which provides a test folder
 * (world), a run method and the captured out and err text. import writes CSV text, runs it with
 * options and checks the exit code, the stream that carries the message, the item count afterwards
 * and whether a rejects file appears beside the input. exportSelectionReadsBack exports selections
 * to CSV and xlsx, then reads the CSV back: its duplicates are skipped unless asked to be added.
 * Exit 3 here means done with rows rejected.
 */
#include <QFile>
#include <QTest>

#include "support/commandlinerun.h"

// "import" and "export" on the command line: exit codes, the closing line,
// and what each leaves in the database and beside the file.
class TestExchangeCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void import_data();
    void import();
    void exportSelectionReadsBack();

private:
    int run(const QStringList& arguments);
    QString file(const QString& name, const QByteArray& bytes);
    // Counts the rows of lib_bianma, the table import adds items to.
    static int items() { return scalar(QStringLiteral("select count(*) from lib_bianma")).toInt(); }

    std::unique_ptr<CommandLineRun> cli_;
};

void TestExchangeCommands::init() {
    cli_ = std::make_unique<CommandLineRun>();
}

void TestExchangeCommands::cleanup() {
    cli_.reset();
}

int TestExchangeCommands::run(const QStringList& arguments) {
    return cli_->run(arguments);
}

// Writes the bytes unchanged into the test folder; a failed open or short write stops the whole
// run with qFatal.
QString TestExchangeCommands::file(const QString& name, const QByteArray& bytes) {
    const QString path = cli_->world.dir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("write");
    return path;
}

void TestExchangeCommands::import_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("itemsAfter");
    QTest::addColumn<QString>("said");  // on stdout, or on stderr for exit 1 and 2
    // The header row names the columns; 乙 gives its type by name instead of by code.
    const QString good = QStringLiteral("媒体名称,媒体类型,价格\n甲,1,1.5\n乙,录像带,2\n");
    // 丙 names a type that does not exist and 丁 a price with three decimals, so both are rejected.
    // With --add-types only 丁 stays rejected, giving 3 added and 1 rejected.
    const QString mixed = good + QStringLiteral("丙,不存在的类型,3\n丁,1,1.234\n");
    QTest::newRow("all accepted") << good << QStringList{} << 0 << 2
                                  << QStringLiteral("import: 2 items added, 0 rejected");
    QTest::newRow("rejected rows: exit 3, the rest are in")
        << mixed << QStringList{} << 3 << 2
        << QStringLiteral(
               "2 items added, 2 rejected, 0 duplicates skipped; 0 programmes added, 0 rejected; "
               "rejected rows in");
    QTest::newRow("new type names added on request")
        << mixed << QStringList{QStringLiteral("--add-types")} << 3 << 3
        << QStringLiteral("3 items added, 1 rejected");
    // A dry run counts as a real run would and exits 3, yet adds nothing and writes no rejects
    // file.
    QTest::newRow("dry run writes nothing")
        << mixed << QStringList{QStringLiteral("--dry-run")} << 3 << 0
        << QStringLiteral("import: dry run, 2 items to add, 2 rejected");
    QTest::newRow("wrong duplicates choice")
        << good << QStringList{QStringLiteral("--duplicates"), QStringLiteral("maybe")} << 2 << 0
        << QStringLiteral("--duplicates takes skip or add");
    QTest::newRow("unknown encoding")
        << good << QStringList{QStringLiteral("--encoding"), QStringLiteral("ebcdic")} << 2 << 0
        << QStringLiteral("--encoding");
    QTest::newRow("unknown saved mapping")
        << good << QStringList{QStringLiteral("--mapping"), QStringLiteral("去年的")} << 2 << 0
        << QStringLiteral("no saved mapping");
    QTest::newRow("binary file") << QStringLiteral("PK\u0003\u0004\u0000\u0000") << QStringList{}
                                 << 1 << 0 << QStringLiteral("nothing was written");
}

void TestExchangeCommands::import() {
    QFETCH(QString, content);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(int, itemsAfter);
    QFETCH(QString, said);
    const QString path = file(QStringLiteral("list.csv"), content.toUtf8());
    QCOMPARE(run(QStringList{QStringLiteral("import"), path} + options), exitCode);
    // Refusals and failures report on standard error, every other outcome on standard output.
    const QString shown = exitCode == 1 || exitCode == 2 ? cli_->err : cli_->out;
    QVERIFY2(shown.contains(said), qPrintable(cli_->out + cli_->err));
    QCOMPARE(items(), itemsAfter);
    // list.rejects.csv, beside the input, exists only when a real run rejected rows.
    const bool written = exitCode == 3 && !options.contains(QStringLiteral("--dry-run"));
    QCOMPARE(QFile::exists(cli_->world.dir() + QStringLiteral("/list.rejects.csv")), written);
}

void TestExchangeCommands::exportSelectionReadsBack() {
    // Items 1 and 3 are type 3, items 1 and 2 are dated 2002, and only item 3 has a programme.
    execDirect(QStringLiteral(
        "insert into lib_bianma(bm_code,bm_jiezhi,bm_name,bm_date) values"
        "(1,3,'梁祝','2002-05-01'),(2,5,'史记','2002-05-18'),(3,3,'茶馆','2003-01-01')"));
    execDirect(
        QStringLiteral("insert into lib_jiemu(jm_code,jm_order,jm_title) values(3,1,'第一幕')"));
    const QString csv = cli_->world.dir() + QStringLiteral("/type3.csv");
    // --type 3 gives items 1 and 3 and item 3's programme, which is written to
    // type3.programmes.csv beside the CSV.
    QCOMPARE(run({QStringLiteral("export"), csv, QStringLiteral("--type"), QStringLiteral("3"),
                  QStringLiteral("--encoding"), QStringLiteral("gbk")}),
             0);
    QVERIFY2(cli_->out.startsWith(QStringLiteral("export: 2 items, 1 programmes written to ")),
             qPrintable(cli_->out));
    QVERIFY(QFile::exists(cli_->world.dir() + QStringLiteral("/type3.programmes.csv")));
    const QString xlsx = cli_->world.dir() + QStringLiteral("/2002.xlsx");
    // The 2002 range gives items 1 and 2; item 3 and its programme fall outside it.
    QCOMPARE(
        run({QStringLiteral("export"), xlsx, QStringLiteral("--from"), QStringLiteral("2002-01-01"),
             QStringLiteral("--to"), QStringLiteral("2002-12-31")}),
        0);
    QVERIFY2(cli_->out.startsWith(QStringLiteral("export: 2 items, 0 programmes written to ")),
             qPrintable(cli_->out));
    // pdf is not an export format, so the export is refused with exit 2.
    QCOMPARE(
        run({QStringLiteral("export"), csv, QStringLiteral("--format"), QStringLiteral("pdf")}), 2);

    // Read back into the same catalogue: every row a duplicate, skipped.
    QCOMPARE(run({QStringLiteral("import"), csv, QStringLiteral("--programmes"),
                  cli_->world.dir() + QStringLiteral("/type3.programmes.csv")}),
             0);
    QVERIFY2(cli_->out.contains(QStringLiteral("0 items added, 0 rejected, 2 duplicates skipped")),
             qPrintable(cli_->out));
    // Adding the duplicates anyway: 3 items plus the 2 read back make 5, and the programme count
    // doubles to 2.
    QCOMPARE(run({QStringLiteral("import"), csv, QStringLiteral("--duplicates"),
                  QStringLiteral("add"), QStringLiteral("--programmes"),
                  cli_->world.dir() + QStringLiteral("/type3.programmes.csv")}),
             0);
    QCOMPARE(items(), 5);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 2);
}

QTEST_MAIN(TestExchangeCommands)
#include "tst_exchangecommands.moc"
