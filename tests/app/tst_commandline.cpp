/*
 * Runs CommandLine::run in-process with captured output and error streams, and checks the batch
 * report command. The tests cover which arguments start it, what its help lists, the PDF and text
 * reports it writes from a seeded lib_bianma table, and how it refuses or fails. init gives each
 * test a fresh TestWorld and a pinned clock. cleanup undoes both and drops any server database
 * that prepareDatabase made. The exit codes checked are 0 when a report is written, 2 when the
 * arguments are refused, and 1 when the run itself fails.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include "app/commandline.h"
#include "core/clock.h"
#include "data/libdm.h"
#include "support/testsupport.h"

// The batch command line: what it writes, and how it refuses.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with its own world and a fixed clock. cleanup puts both back so that no
    // test sees another's state.
    void init();
    void cleanup();

    void recognisedArguments();
    void helpListsReports();
    void writesReports_data();
    void writesReports();
    void badArguments_data();
    void badArguments();
    void bookForm_data();
    void bookForm();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();

private:
    // A database with four items of two cataloguers, named by the settings store.
    void prepareDatabase(Backend backend);
    // Returns the exit code of CommandLine::run and leaves what it printed in out_ and err_.
    int run(const QStringList& arguments);

    std::unique_ptr<TestWorld> world_;
    // Names the database created on the test server for the Postgres backend. It stays empty for
    // SQLite, and cleanup drops it only when set.
    QString serverDatabase_;
    QString out_;
    QString err_;
};

void TestCommandLine::init() {
    world_ = std::make_unique<TestWorld>();
    Clock::pin(QDateTime(QDate(2002, 5, 17), QTime(10, 0)));
}

void TestCommandLine::cleanup() {
    // The server database is dropped only if prepareDatabase made one, then the clock is unpinned
    // before the world goes.
    if (!serverDatabase_.isEmpty()) dropServerDatabase(serverDatabase_);
    serverDatabase_.clear();
    Clock::unpin();
    world_.reset();
}

// For SQLite the settings store names a file in the world's directory. For Postgres a fresh server
// database is made, and the user and password come from the test server's URI. Of the four rows,
// items 1 and 2 have type 3 and items 3 and 4 type 5. Cataloguer 001 has items 1, 3 and 4, and
// cataloguer 002 has item 2.
void TestCommandLine::prepareDatabase(Backend backend) {
    QString source = "sqlite:" + world_->dir() + "/media.db";
    if (backend == Backend::Postgres) {
        source = createServerDatabase(&serverDatabase_);
        const QUrl server(testServerUri());
        world_->writeSettings(source, server.userName(), server.password());
    } else {
        world_->writeSettings(source);
    }
    TLibDM dm;
    for (const char* row : {"1, 3, '梁祝', 2, 1234.5, '2002-05-01 08:00:00', '001 张三'",
                            "2, 3, '茶馆', 1, 0.1, '2002-05-17 23:59:00', '002 李四'",
                            "3, 5, '史记', 3, 19.99, '2002-05-18 00:00:00', '001 张三'",
                            "4, 5, '论语', 1, 0, '2002-04-30 12:00:00', '001 张三'"})
        execDirect(QString("insert into lib_bianma (bm_code, bm_jiezhi, bm_name, bm_number, "
                           "bm_price, bm_date, bm_user) values (%1)")
                       .arg(QString::fromUtf8(row)));
}

int TestCommandLine::run(const QStringList& arguments) {
    // Both buffers are cleared first, so each check reads only what this call printed.
    out_.clear();
    err_.clear();
    QTextStream out(&out_);
    QTextStream err(&err_);
    // The program name is put in front, as in a real argument list.
    return CommandLine::run(QStringList{"lanyi-media"} + arguments, out, err);
}

void TestCommandLine::recognisedArguments() {
    // A bare program name, or only a connection option, is not the batch command line. A report
    // command or --help is.
    QVERIFY(!CommandLine::isCommandLine({"lanyi-media"}));
    QVERIFY(!CommandLine::isCommandLine({"lanyi-media", "--connection-settings"}));
    QVERIFY(CommandLine::isCommandLine({"lanyi-media", "report"}));
    QVERIFY(CommandLine::isCommandLine({"lanyi-media", "--help"}));
}

void TestCommandLine::helpListsReports() {
    QCOMPARE(run({"--help"}), 0);
    for (const char* expected : {"report NAME (--pdf FILE | --text FILE)", "inventory", "workload",
                                 "--from yyyy-mm-dd", "--source NAME"})
        QVERIFY2(out_.contains(QString::fromUtf8(expected)), qPrintable(out_));
    QVERIFY(err_.isEmpty());
}

void TestCommandLine::writesReports_data() {
    addBackendRows();
}

void TestCommandLine::writesReports() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    prepareDatabase(backend);
    const QString file = world_->dir() + "/清单.pdf";
    // Worked from prepareDatabase's rows: --type 5 keeps items 3 and 4. The first --from/--to pair
    // keeps items 1 and 2, so item 2's 23:59 shows the end day counts whole. The --where row plus
    // --type 5 keeps two. In the last workload row, items 2 and 3 belong to 002 and 001, so two
    // cataloguers.
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{"report", "inventory", "--pdf", file}, "inventory: 4 items, 1 page written to "},
        {{"report", "inventory", "--type", "5", "--pdf", file}, "inventory: 2 items"},
        {{"report", "inventory", "--pdf", file, "--from", "2002-05-01", "--to", "2002-05-17"},
         "inventory: 2 items"},
        {{"report", "inventory", "--pdf", file, "--from", "2002-05-17"}, "inventory: 1 item,"},
        {{"report", "inventory", "--pdf", file, "--where", "bm_name in ('史记', '论语')", "--type",
          "5"},
         "inventory: 2 items"},
        {{"report", "workload", "--pdf", file}, "workload: 2 cataloguers, 1 page"},
        {{"report", "workload", "--pdf", file, "--from", "2002-05-17", "--to", "2002-05-18"},
         "workload: 2 cataloguers"},
    };
    // The file is removed before each case, so the %PDF- check reads this case's output and not
    // the case before.
    for (const auto& c : cases) {
        QFile::remove(file);
        QCOMPARE(run(c.arguments), 0);
        QVERIFY2(out_.startsWith(c.line), qPrintable(out_));
        // Success prints exactly one summary line.
        QCOMPARE(out_.count('\n'), 1);
        QVERIFY(err_.isEmpty());
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
    }
    // The data source can be named instead of taken from the settings store.
    if (backend == Backend::Sqlite) {
        // The store now names a source that does not exist, so the run can only succeed through
        // --source.
        world_->writeSettings("no such source");
        QCOMPARE(run({"report", "workload", "--pdf", file, "--source",
                      "sqlite:" + world_->dir() + "/media.db"}),
                 0);
    }
}

// Every row must end with exit code 2, a message naming the problem, a pointer to --help, nothing
// on the output stream and no file written.
void TestCommandLine::badArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString f = "OUT";
    QTest::newRow("no report") << QStringList{"report"} << "name a report";
    QTest::newRow("unknown report")
        << QStringList{"report", "nosuch", "--pdf", f} << "unknown report";
    QTest::newRow("no output") << QStringList{"report", "inventory"} << "either --pdf";
    QTest::newRow("two outputs") << QStringList{"report", "inventory", "--pdf", f, "--text", f}
                                 << "either --pdf";
    QTest::newRow("no text output")
        << QStringList{"report", "inventory", "--text", f} << "no text output";
    QTest::newRow("missing value")
        << QStringList{"report", "inventory", "--pdf"} << "needs a value";
    QTest::newRow("unknown option")
        << QStringList{"report", "inventory", "--pdf", f, "--bogus"} << "unknown option";
    // --type belongs to inventory, so workload refuses it as an unknown option.
    QTest::newRow("option of another report")
        << QStringList{"report", "workload", "--pdf", f, "--type", "3"} << "unknown option";
    QTest::newRow("bad date") << QStringList{"report", "inventory", "--pdf",
                                             f,        "--from",    "2002-13-01"}
                              << "not a date";
    QTest::newRow("end without begin")
        << QStringList{"report", "inventory", "--pdf", f, "--to", "2002-05-01"} << "needs --from";
    // --type must be a whole number, so any text after the digits makes the value refused.
    QTest::newRow("type not a number")
        << QStringList{"report", "inventory", "--pdf", f, "--type", "3 or 1=1"}
        << "not a whole number";
    // --where takes a single condition. A semicolon, a -- comment, or parentheses that close
    // before they open are each refused.
    QTest::newRow("second statement")
        << QStringList{"report", "inventory", "--pdf", f, "--where", "1=1; delete from lib_bianma"}
        << "one condition only";
    QTest::newRow("comment") << QStringList{"report", "inventory", "--pdf",
                                            f,        "--where",   "1=1 -- x"}
                             << "one condition only";
    QTest::newRow("unbalanced") << QStringList{"report", "inventory", "--pdf",
                                               f,        "--where",   "1=1) or (1=1"}
                                << "unbalanced";
}

void TestCommandLine::badArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The refusals turn on the arguments, so a SQLite database is enough here.
    prepareDatabase(Backend::Sqlite);
    const QString file = world_->dir() + "/out.pdf";
    // The rows write OUT. It becomes a path in the world's directory, so the check that no file
    // exists looks at the real target.
    arguments.replaceInStrings("OUT", file);
    QCOMPARE(run(arguments), 2);
    QVERIFY2(err_.contains(message), qPrintable(err_));
    QVERIFY(err_.contains("--help"));
    QVERIFY(out_.isEmpty());
    QVERIFY(!QFile::exists(file));
}

void TestCommandLine::bookForm_data() {
    addBackendRows();
}

void TestCommandLine::bookForm() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    prepareDatabase(backend);
    {
        TLibDM dm;
        // Item 1 gets a character outside GBK. The summary below counts it as one character
        // written as "?".
        execDirect("update lib_bianma set bm_summaary='㐀' where bm_code=1");
    }
    const QString text = world_->dir() + "/书本式目录.txt";
    QCOMPARE(run({"report", "bookform", "--text", text}), 0);
    QVERIFY2(
        out_.startsWith("bookform: 4 entries written to " + QFileInfo(text).absoluteFilePath() +
                        "; 1 characters GBK lacks written as \"?\"\n"),
        qPrintable(out_));
    QFile file(text);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The text file has CRLF line ends and GBK bytes. It begins with a line holding one blank,
    // then item 1's entry.
    QVERIFY(file.readAll().startsWith(" \r\n\xc1\xba\xd7\xa3\xa3\xbb -  \r\n"));  // 梁祝；
    QCOMPARE(run({"report", "bookform", "--type", "5", "--text", text}), 0);
    QVERIFY2(out_.startsWith("bookform: 2 entries written"), qPrintable(out_));

    const QString pdf = world_->dir() + "/书本式目录.pdf";
    QCOMPARE(
        run({"report", "bookform", "--pdf", pdf, "--from", "2002-05-01", "--to", "2002-05-17"}), 0);
    QVERIFY2(out_.startsWith("bookform: 2 entries, 1 page written to "), qPrintable(out_));
    QVERIFY(err_.isEmpty());

    const QString nowhere = world_->dir() + "/no/such/folder/目录.txt";
    // A folder that does not exist and a database error both end in exit 1, with the message
    // naming the file or the column.
    QCOMPARE(run({"report", "bookform", "--text", nowhere}), 1);
    QVERIFY2(err_.contains("目录.txt"), qPrintable(err_));
    QCOMPARE(run({"report", "bookform", "--text", text, "--where", "no_such_column=1"}), 1);
    QVERIFY2(err_.contains("no_such_column"), qPrintable(err_));
    QVERIFY(out_.isEmpty());
    // No file named like a target with a further suffix is left behind by the failed runs.
    QVERIFY(QDir(world_->dir()).entryList({"*.txt.*"}, QDir::Files).isEmpty());
}

// Each of the first two cases is added for both backends. The tag puts the backend in the row
// name, so the names stay unique. The test itself reads the backend through LANYI_BACKEND, not
// through QFETCH.
void TestCommandLine::failuresLeaveNoFile_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString tag = QString::fromLatin1(backend) + ": ";
        QTest::newRow(qPrintable(tag + "database error"))
            << backend
            << QStringList{"report", "inventory", "--pdf", "OUT", "--where", "no_such_column=1"}
            << "no_such_column";
        QTest::newRow(qPrintable(tag + "unwritable file"))
            << backend << QStringList{"report", "workload", "--pdf", "DIR/no/such/folder/x.pdf"}
            << "x.pdf";
    }
    QTest::newRow("unknown source")
        << "sqlite" << QStringList{"report", "inventory", "--pdf", "OUT", "--source", "nosuchdsn"}
        << "nosuchdsn";
    QTest::newRow("missing database file")
        << "sqlite"
        << QStringList{"report", "inventory", "--pdf", "OUT", "--source", "sqlite:DIR/none.db"}
        << "none.db";
}

void TestCommandLine::failuresLeaveNoFile() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    prepareDatabase(backend);
    const QString file = world_->dir() + "/out.pdf";
    // DIR gives paths inside the world's directory, such as a folder that does not exist under it.
    arguments.replaceInStrings("OUT", file).replaceInStrings("DIR", world_->dir());
    QCOMPARE(run(arguments), 1);
    QVERIFY2(err_.contains(message), qPrintable(err_));
    QVERIFY(out_.isEmpty());
    // Neither a PDF nor any file starting with out remains. The database file named by --source is
    // not created by the failed attempt to open it.
    QVERIFY(QDir(world_->dir()).entryList({"*.pdf*", "out*"}, QDir::Files).isEmpty());
    QVERIFY(!QFile::exists(world_->dir() + "/none.db"));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
