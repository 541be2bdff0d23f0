/*
 * Tests MARC export and import and the z3950 search through CommandLineRun, to which run passes
 * its login flag. exportThenImport exports one dated item with its programme in each format,
 * empties both tables, imports the file with no format given, and checks the name and media type
 * that came back. wrongArguments checks usage refusals with exit 2. z3950Search runs only when
 * LANYI_TEST_ZEBRA names a server; it expects MARCXML on standard output and the record count on
 * standard error.
 */
#include <QTest>

#include "support/commandlinerun.h"

// MARC records on the command line: export in a flavour and syntax, import
// recognised by content, and z3950 search printing MARCXML.
class TestMarcCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exportThenImport_data();
    void exportThenImport();
    void wrongArguments_data();
    void wrongArguments();
    void z3950Search();

private:
    int run(const QStringList& arguments, bool login = true);

    std::unique_ptr<CommandLineRun> cli_;
};

void TestMarcCommands::init() {
    cli_ = std::make_unique<CommandLineRun>();
}

void TestMarcCommands::cleanup() {
    cli_.reset();
}

int TestMarcCommands::run(const QStringList& arguments, bool login) {
    return cli_->run(arguments, login);
}

void TestMarcCommands::exportThenImport_data() {
    QTest::addColumn<QStringList>("format");
    QTest::newRow("MARC 21, ISO 2709")
        << QStringList{QStringLiteral("--format"), QStringLiteral("marc21")};
    QTest::newRow("CNMARC, MARCXML")
        << QStringList{QStringLiteral("--format"), QStringLiteral("cnmarc"),
                       QStringLiteral("--syntax"), QStringLiteral("marcxml")};
}

void TestMarcCommands::exportThenImport() {
    QFETCH(QStringList, format);
    // Only item 1 is dated 2024, so the range below exports it with its programme and leaves item
    // 2 out.
    execDirect(
        QStringLiteral("insert into lib_bianma(bm_code,bm_jiezhi,bm_name,bm_bookid,bm_date) "
                       "values(1,5,'长江之歌','7-88888-010-2','2024-01-05'),"
                       "(2,3,'黄河大合唱','7-88888-011-0','2023-01-05')"));
    execDirect(QStringLiteral(
        "insert into lib_jiemu(jm_code,jm_order,jm_title,jm_long) values(1,1,'源头',45)"));
    const QString file = cli_->world.dir() + QStringLiteral("/records.dat");
    QCOMPARE(run(QStringList{QStringLiteral("export"), file} + format +
                 QStringList{QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                             QStringLiteral("--to"), QStringLiteral("2024-12-31")}),
             0);
    QVERIFY2(cli_->out.contains(QStringLiteral("export: 1 items, 1 programmes written")),
             qPrintable(cli_->out));
    // Programmes first, then items, so the import starts from an empty catalogue.
    execDirect(QStringLiteral("delete from lib_jiemu"));
    execDirect(QStringLiteral("delete from lib_bianma"));
    // No --format is given: the import works out the kind of file from its content, for ISO 2709
    // and MARCXML alike.
    QCOMPARE(run({QStringLiteral("import"), file}), 0);
    QVERIFY2(cli_->out.contains(QStringLiteral("import: 1 items added, 0 rejected")),
             qPrintable(cli_->out));
    QVERIFY2(cli_->out.contains(QStringLiteral("1 programmes added")), qPrintable(cli_->out));
    // Spaces around the stored name are trimmed before the comparison.
    QCOMPARE(scalar(QStringLiteral("select bm_name from lib_bianma")).toString().trimmed(),
             QStringLiteral("长江之歌"));
    // Media type 5 survives the round trip.
    QCOMPARE(scalar(QStringLiteral("select bm_jiezhi from lib_bianma")).toInt(), 5);
}

void TestMarcCommands::wrongArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("syntax without a MARC format")
        << QStringList{QStringLiteral("export"), QStringLiteral("x.csv"),
                       QStringLiteral("--syntax"), QStringLiteral("marcxml")}
        << "--syntax is for --format marc21 or cnmarc";
    QTest::newRow("unknown format")
        << QStringList{QStringLiteral("export"), QStringLiteral("x"), QStringLiteral("--format"),
                       QStringLiteral("unimarc")}
        << "--format takes csv, xlsx, marc21 or cnmarc";
    QTest::newRow("z3950 without a query")
        << QStringList{QStringLiteral("z3950"), QStringLiteral("search"),
                       QStringLiteral("--server"), QStringLiteral("127.0.0.1:1/x")}
        << "give either --isbn or --title";
    QTest::newRow("z3950 server neither named nor an address")
        << QStringList{QStringLiteral("z3950"),    QStringLiteral("search"),
                       QStringLiteral("--server"), QStringLiteral("国家图书馆"),
                       QStringLiteral("--isbn"),   QStringLiteral("1")}
        << "is neither HOST:PORT/DATABASE nor a server set up (none)";
}

void TestMarcCommands::wrongArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    // Only the export rows log in; the z3950 rows run without login and are refused on their
    // arguments alone.
    QCOMPARE(run(arguments, arguments.first() == QLatin1String("export")), 2);
    QVERIFY2(cli_->err.contains(said), qPrintable(cli_->err));
}

void TestMarcCommands::z3950Search() {
    const QString zebra = qEnvironmentVariable("LANYI_TEST_ZEBRA");
    if (zebra.isEmpty())
        QSKIP(
            "LANYI_TEST_ZEBRA is not set: this test needs the Zebra server that scripts/test "
            "starts (scripts/zebra-sandbox start DIR PORT)");
    // A title search in CNMARC, run with login false.
    QCOMPARE(run({QStringLiteral("z3950"), QStringLiteral("search"), QStringLiteral("--server"),
                  zebra + QStringLiteral("/cnmarc"), QStringLiteral("--syntax"),
                  QStringLiteral("cnmarc"), QStringLiteral("--title"), QStringLiteral("舌尖")},
                 false),
             0);
    // Standard output holds only the MARCXML, from the XML declaration on; the count goes to
    // standard error.
    QVERIFY(cli_->out.startsWith(QStringLiteral("<?xml")));
    QVERIFY(cli_->out.contains(QStringLiteral("<subfield code=\"a\">舌尖上的中国</subfield>")));
    QVERIFY2(cli_->err.contains(QStringLiteral("1 records found")), qPrintable(cli_->err));
    // An unknown database on the same server is a failure during the work: exit 1, with the
    // server's error number in the message.
    QCOMPARE(
        run({QStringLiteral("z3950"), QStringLiteral("search"), QStringLiteral("--server"),
             zebra + QStringLiteral("/nosuchdb"), QStringLiteral("--isbn"), QStringLiteral("1")},
            false),
        1);
    QVERIFY2(cli_->err.contains(QStringLiteral("报告错误（109）")), qPrintable(cli_->err));
}

QTEST_MAIN(TestMarcCommands)
#include "tst_marccommands.moc"
