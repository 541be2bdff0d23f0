#include <QTest>

#include "cli/commands.h"
#include "core/clock.h"
#include "data/libdm.h"
#include "support/testsupport.h"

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

    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<TLibDM> dm_;
    QString passwordFile_;
    QString out_;
    QString err_;
};

void TestMarcCommands::init() {
    world_ = std::make_unique<TestWorld>();
    Clock::pin(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    world_->writeSettings(QStringLiteral("sqlite:") + world_->dir() + QStringLiteral("/media.db"));
    dm_ = std::make_unique<TLibDM>();
    addOperator(QStringLiteral("op"), QStringLiteral("secret"), {1000});
    passwordFile_ =
        writePasswordFile(world_->dir() + QStringLiteral("/op.pass"), QStringLiteral("secret"));
}

void TestMarcCommands::cleanup() {
    dm_.reset();
    Clock::unpin();
    world_.reset();
}

int TestMarcCommands::run(const QStringList& arguments, bool login) {
    out_.clear();
    err_.clear();
    QTextStream out(&out_);
    QTextStream err(&err_);
    dm_.reset();
    const QStringList user = login ? QStringList{QStringLiteral("--user"), QStringLiteral("op"),
                                                 QStringLiteral("--password-file"), passwordFile_}
                                   : QStringList{};
    const int exitCode =
        CommandLine::run(QStringList{QStringLiteral("lanyi-media")} + arguments + user, out, err);
    dm_ = std::make_unique<TLibDM>();
    return exitCode;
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
    execDirect(
        QStringLiteral("insert into lib_bianma(bm_code,bm_jiezhi,bm_name,bm_bookid,bm_date) "
                       "values(1,5,'长江之歌','7-88888-010-2','2024-01-05'),"
                       "(2,3,'黄河大合唱','7-88888-011-0','2023-01-05')"));
    execDirect(QStringLiteral(
        "insert into lib_jiemu(jm_code,jm_order,jm_title,jm_long) values(1,1,'源头',45)"));
    const QString file = world_->dir() + QStringLiteral("/records.dat");
    QCOMPARE(run(QStringList{QStringLiteral("export"), file} + format +
                 QStringList{QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                             QStringLiteral("--to"), QStringLiteral("2024-12-31")}),
             0);
    QVERIFY2(out_.contains(QStringLiteral("export: 1 items, 1 programmes written")),
             qPrintable(out_));
    execDirect(QStringLiteral("delete from lib_jiemu"));
    execDirect(QStringLiteral("delete from lib_bianma"));
    QCOMPARE(run({QStringLiteral("import"), file}), 0);
    QVERIFY2(out_.contains(QStringLiteral("import: 1 items added, 0 rejected")), qPrintable(out_));
    QVERIFY2(out_.contains(QStringLiteral("1 programmes added")), qPrintable(out_));
    QCOMPARE(scalar(QStringLiteral("select bm_name from lib_bianma")).toString().trimmed(),
             QStringLiteral("长江之歌"));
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
    QCOMPARE(run(arguments, arguments.first() == QLatin1String("export")), 2);
    QVERIFY2(err_.contains(said), qPrintable(err_));
}

void TestMarcCommands::z3950Search() {
    const QString zebra = qEnvironmentVariable("LANYI_TEST_ZEBRA");
    if (zebra.isEmpty())
        QSKIP(
            "LANYI_TEST_ZEBRA is not set: this test needs the Zebra server that scripts/test "
            "starts (scripts/zebra-sandbox start DIR PORT)");
    QCOMPARE(run({QStringLiteral("z3950"), QStringLiteral("search"), QStringLiteral("--server"),
                  zebra + QStringLiteral("/cnmarc"), QStringLiteral("--syntax"),
                  QStringLiteral("cnmarc"), QStringLiteral("--title"), QStringLiteral("舌尖")},
                 false),
             0);
    QVERIFY(out_.startsWith(QStringLiteral("<?xml")));
    QVERIFY(out_.contains(QStringLiteral("<subfield code=\"a\">舌尖上的中国</subfield>")));
    QVERIFY2(err_.contains(QStringLiteral("1 records found")), qPrintable(err_));
    QCOMPARE(
        run({QStringLiteral("z3950"), QStringLiteral("search"), QStringLiteral("--server"),
             zebra + QStringLiteral("/nosuchdb"), QStringLiteral("--isbn"), QStringLiteral("1")},
            false),
        1);
    QVERIFY2(err_.contains(QStringLiteral("报告错误（109）")), qPrintable(err_));
}

QTEST_MAIN(TestMarcCommands)
#include "tst_marccommands.moc"
