/*
 * Drives the batch command line in process through CommandLine::run and captures its standard
 * output and error in two strings. Each test checks the exit code, the single closing line, the
 * files written and the files that must stay absent. init pins the clock at 2002-05-17 10:00
 * before each test. Tests that need data first call prepareDatabase, which writes the settings
 * store, adds operator "op" with a password file and inserts four catalogue rows on SQLite or a
 * server database. run appends that login to every command, so it works only after
 * prepareDatabase; the help and recognition tests call CommandLine directly and need neither.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

#include "cli/commands.h"
#include "core/clock.h"
#include "data/libdm.h"
#include "support/testsupport.h"

// The batch command line: what it writes, and how it refuses.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recognisedArguments();
    void unknownCommandWord();
    void help_data();
    void help();
    void writesReports_data();
    void writesReports();
    void badArguments_data();
    void badArguments();
    void whereConditions_data();
    void whereConditions();
    void hostileConditions_data();
    void hostileConditions();
    void bookForm_data();
    void bookForm();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();

private:
    // A database with four items of two cataloguers, named by the settings
    // store, and the operator "op" allowed to print every report.
    void prepareDatabase(Backend backend);
    // Runs the command line as the operator "op".
    int run(const QStringList& arguments);

    // Temporary folder and settings of one test: made anew in init and dropped in cleanup, so no
    // file or setting passes from one test to the next.
    std::unique_ptr<TestWorld> world_;
    // Name of the server database made by prepareDatabase on Postgres; it stays empty on SQLite,
    // which tells cleanup there is nothing to drop.
    QString serverDatabase_;
    // Password file of "op", which run passes with --password-file.
    QString passwordFile_;
    // What the last run wrote to standard output and standard error; both are cleared at the start
    // of every run.
    QString out_;
    QString err_;
};

void TestCommandLine::init() {
    world_ = std::make_unique<TestWorld>();
    // Fixed on the day of fixture item 2, so anything in a command that reads the current time
    // sees the same moment on every run.
    Clock::pin(QDateTime(QDate(2002, 5, 17), QTime(10, 0)));
}

void TestCommandLine::cleanup() {
    // The server database is dropped before the world goes. The name is then cleared, because init
    // does not reset it and a following SQLite test would otherwise drop it again.
    if (!serverDatabase_.isEmpty()) dropServerDatabase(serverDatabase_);
    serverDatabase_.clear();
    Clock::unpin();
    world_.reset();
}

void TestCommandLine::prepareDatabase(Backend backend) {
    QString source = "sqlite:" + world_->dir() + "/media.db";
    if (backend == Backend::Postgres) {
        // createServerDatabase fills serverDatabase_ for cleanup. The user name and password of
        // the test server address go into the settings store beside the source.
        source = createServerDatabase(&serverDatabase_);
        const QUrl server(testServerUri());
        world_->writeSettings(source, server.userName(), server.password());
    } else {
        world_->writeSettings(source);
    }
    TLibDM dm;
    // Rights 1000 and 8000; the report help prints "right: 8000" as the right the report command
    // asks for.
    addOperator("op", "secret", {1000, 8000});
    passwordFile_ = writePasswordFile(world_->dir() + "/op.pass", "secret");
    // Columns: code, media type, name, count, price, cataloguing time, cataloguer. Items 1 and 2
    // are type 3 and items 3 and 4 are type 5. Items 1, 3 and 4 share one cataloguer and item 2
    // has another. The times sit on both sides of 2002-05-01 and of the 2002-05-17/18 midnight,
    // and the date tests rely on that.
    for (const char* row : {"1, 3, '梁祝', 2, 1234.5, '2002-05-01 08:00:00', '001 张三'",
                            "2, 3, '茶馆', 1, 0.1, '2002-05-17 23:59:00', '002 李四'",
                            "3, 5, '史记', 3, 19.99, '2002-05-18 00:00:00', '001 张三'",
                            "4, 5, '论语', 1, 0, '2002-04-30 12:00:00', '001 张三'"})
        execDirect(QString("insert into lib_bianma (bm_code, bm_jiezhi, bm_name, bm_number, "
                           "bm_price, bm_date, bm_user) values (%1)")
                       .arg(QString::fromUtf8(row)));
}

// Clears the captured text, then runs with the program name first and the login after the caller's
// arguments. The two streams are local, so their buffered text reaches out_ and err_ when they are
// destroyed at return, before the caller reads it.
int TestCommandLine::run(const QStringList& arguments) {
    out_.clear();
    err_.clear();
    QTextStream out(&out_);
    QTextStream err(&err_);
    const QStringList login{"--user", "op", "--password-file", passwordFile_};
    return CommandLine::run(QStringList{"lanyi-media"} + arguments + login, out, err);
}

void TestCommandLine::recognisedArguments() {
    // isCommandLine decides between batch and window. The bare program and --connection-settings
    // go to the window, while a command word or --help is taken as batch.
    QVERIFY(!CommandLine::isCommandLine({"lanyi-media"}));
    QVERIFY(!CommandLine::isCommandLine({"lanyi-media", "--connection-settings"}));
    QVERIFY(CommandLine::isCommandLine({"lanyi-media", "report"}));
    QVERIFY(CommandLine::isCommandLine({"lanyi-media", "--help"}));
    // A misspelt command word is the command line's to refuse, not the window's to start.
    QVERIFY(CommandLine::isCommandLine({"lanyi-media", "reprot", "inventory"}));
}

void TestCommandLine::unknownCommandWord() {
    // An unknown first word exits 2, lists the commands on the error stream and prints nothing on
    // standard output.
    QCOMPARE(run({"reprot", "inventory"}), 2);
    QVERIFY2(err_.contains("\"reprot\" is not a command (commands: report, restore"),
             qPrintable(err_));
    QVERIFY(out_.isEmpty());
}

// Each row gives the arguments and the snippets that must appear on standard output; restore is
// tried with the short form -h.
void TestCommandLine::help_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("program") << QStringList{"--help"}
                             << QStringList{"COMMAND --help", "report", "restore",
                                            "--password-file", "4 login or right refused"};
    QTest::newRow("report") << QStringList{"report", "--help"}
                            << QStringList{"report NAME (--pdf FILE | --text FILE)",
                                           "inventory",
                                           "workload",
                                           "right: 8000\n",
                                           "--from yyyy-mm-dd",
                                           "--source NAME",
                                           "--user CODE",
                                           "媒体名称  等于 不等于 包含",
                                           "Example:\n"};
    QTest::newRow("restore") << QStringList{"restore", "-h"}
                             << QStringList{"restore FILE --yes", "9800", "Example:\n"};
}

void TestCommandLine::help() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    // Run without login or prepared database: help still exits 0 and answers on standard output
    // alone.
    QCOMPARE(CommandLine::run(QStringList{"lanyi-media"} + arguments, outStream, errStream), 0);
    for (const QString& text : expected) QVERIFY2(out.contains(text), qPrintable(out));
    QVERIFY(err.isEmpty());
}

void TestCommandLine::writesReports_data() {
    addBackendRows();
}

void TestCommandLine::writesReports() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    prepareDatabase(backend);
    const QString file = world_->dir() + "/清单.pdf";
    // Counts traced on the four rows. --type 5 keeps items 3 and 4. The range 2002-05-01 to
    // 2002-05-17 keeps item 1 (05-01 08:00) and item 2 (05-17 23:59), so the end day counts whole
    // and item 3 at 05-18 00:00 falls out. --from 2002-05-17 alone keeps only item 2, so that
    // range also stops on 05-17, the pinned day. The workload range 05-17 to 05-18 holds items 2
    // and 3, one per cataloguer.
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{"report", "inventory", "--pdf", file}, "inventory: 4 items, 1 page written to "},
        {{"report", "inventory", "--type", "5", "--pdf", file}, "inventory: 2 items"},
        {{"report", "inventory", "--pdf", file, "--from", "2002-05-01", "--to", "2002-05-17"},
         "inventory: 2 items"},
        {{"report", "inventory", "--pdf", file, "--from", "2002-05-17"}, "inventory: 1 item,"},
        {{"report", "workload", "--pdf", file}, "workload: 2 cataloguers, 1 page"},
        {{"report", "workload", "--pdf", file, "--from", "2002-05-17", "--to", "2002-05-18"},
         "workload: 2 cataloguers"},
    };
    for (const auto& c : cases) {
        // Removed first, so the checks below read the file this case wrote and not the one left by
        // the case before.
        QFile::remove(file);
        QCOMPARE(run(c.arguments), 0);
        QVERIFY2(out_.startsWith(c.line), qPrintable(out_));
        // A report prints exactly one line, the one checked above.
        QCOMPARE(out_.count('\n'), 1);
        QVERIFY(err_.isEmpty());
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // The first five bytes are the PDF header.
        QVERIFY(pdf.read(5) == "%PDF-");
    }
    // The data source can be named instead of taken from the settings store.
    if (backend == Backend::Sqlite) {
        // A source that cannot open, so the success below shows that --source replaced the value
        // in the settings store.
        world_->writeSettings("no such source");
        QCOMPARE(run({"report", "workload", "--pdf", file, "--source",
                      "sqlite:" + world_->dir() + "/media.db"}),
                 0);
    }
}

void TestCommandLine::badArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Placeholder that badArguments replaces with a path in the test folder; the file at that path
    // must still not exist after the refusal.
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
        << QStringList{"report", "inventory", "--pdf", f, "--bogus"} << "Unknown option 'bogus'";
    QTest::newRow("option of another report")
        << QStringList{"report", "workload", "--pdf", f, "--type", "3"}
        << "unknown option \"--type\" (it takes: --from --to)";
    QTest::newRow("bad date") << QStringList{"report", "inventory", "--pdf",
                                             f,        "--from",    "2002-13-01"}
                              << "not a date";
    QTest::newRow("end without begin")
        << QStringList{"report", "inventory", "--pdf", f, "--to", "2002-05-01"} << "needs --from";
    // A type is taken only as a whole number, so text after the number is refused rather than
    // passed on.
    QTest::newRow("type not a number")
        << QStringList{"report", "inventory", "--pdf", f, "--type", "3 or 1=1"}
        << "not a whole number";
    // A --where text must begin with a known field name, so a plain SQL statement is refused as
    // "no such field".
    QTest::newRow("raw SQL condition")
        << QStringList{"report", "inventory", "--pdf", f, "--where", "1=1; delete from lib_bianma"}
        << "no such field";
    QTest::newRow("two report names")
        << QStringList{"report", "inventory", "workload", "--pdf", f} << "unexpected";
}

void TestCommandLine::badArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    prepareDatabase(Backend::Sqlite);
    const QString file = world_->dir() + "/out.pdf";
    // Every "OUT" argument becomes the real output path.
    arguments.replaceInStrings("OUT", file);
    QCOMPARE(run(arguments), 2);
    QVERIFY2(err_.contains(message), qPrintable(err_));
    // Every refusal points to --help, writes nothing on standard output and leaves the output file
    // unwritten.
    QVERIFY(err_.contains("--help"));
    QVERIFY(out_.isEmpty());
    QVERIFY(!QFile::exists(file));
}

void TestCommandLine::whereConditions_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<int>("items");
    // Counts against the four rows. 包含 茶 matches only 茶馆. "梁 祝" keeps its inner space as part of
    // the value, so it equals no name. 等于 on a day matches item 2 at 23:59, a whole day. 大于或等于
    // 2002-05-17 keeps items 2 and 3. Type 3 before 05-18 keeps items 1 and 2, and adding 包含 梁
    // leaves item 1. "%" is matched as itself, so no row.
    const struct {
        const char* name;
        QStringList conditions;
        int items;
    } cases[] = {
        {"text contains", {"媒体名称 包含 茶"}, 1},
        {"text equal, spaces inside the value", {"媒体名称 等于 梁 祝"}, 0},
        {"text not equal", {"媒体名称 不等于 茶馆"}, 3},
        {"media type by code", {"媒体类型 等于 5"}, 2},
        {"media type by name", {"媒体类型 不等于 DVD视频光盘"}, 2},
        {"whole days", {"编目日期 大于或等于 2002-05-17"}, 2},
        {"day equal", {"编目日期 等于 2002-05-17"}, 1},
        {"joined with and", {"编目日期 小于 2002-05-18", "媒体类型 等于 3"}, 2},
        {"and with a third",
         {"编目日期 小于 2002-05-18", "媒体类型 等于 3", "媒体名称 包含 梁"},
         1},
        {"a pattern character is itself", {"媒体名称 包含 %"}, 0},
    };
    // Each case is tagged and run once for each backend.
    for (const char* backend : {"sqlite", "postgres"})
        for (const auto& c : cases)
            QTest::addRow("%s: %s", backend, c.name) << backend << c.conditions << c.items;
}

void TestCommandLine::whereConditions() {
    QFETCH(QStringList, conditions);
    QFETCH(int, items);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    prepareDatabase(backend);
    const QString file = world_->dir() + "/清单.pdf";
    QStringList arguments{"report", "inventory", "--pdf", file};
    // Each condition goes in its own --where; the joined cases show they are combined with and.
    for (const QString& condition : conditions) arguments << "--where" << condition;
    QCOMPARE(run(arguments), 0);
    // Only the item count of the closing line is checked; on failure the error text is printed
    // with it.
    QVERIFY2(out_.startsWith(QString("inventory: %1 item").arg(items)), qPrintable(out_ + err_));
}

// What reached SQL as SQL before: reading password hashes, creating server
// objects, ending other sessions. Each is refused or is a plain text value.
void TestCommandLine::hostileConditions_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("exitCode");
    // Exit 2 cases are refused while the condition is read: an unknown field, a non-number or
    // unknown name for the type, a day with more text, a comparison the field lacks, or no value.
    // Exit 0 cases use text fields, whose whole value, quotes included, must match only the item
    // holding that exact text.
    const struct {
        const char* name;
        const char* condition;
        int exitCode;
    } cases[] = {
        {"reading a hash", "bm_code=(select unicode(substr(us_pass,31,1)) from lib_user)", 2},
        {"hash through a field",
         "媒体名称 等于 x' or bm_code=(select unicode(substr(us_pass,31,1)) from lib_user) or "
         "'x'='",
         0},
        {"large object", "媒体名称 包含 ' || lo_from_bytea(0, 'x') || '", 0},
        {"large object as a number", "媒体类型 等于 lo_from_bytea(0, 'x')", 2},
        {"ending sessions", "媒体名称 等于 x' or pg_terminate_backend(pg_backend_pid()) or '1'='1",
         0},
        {"day with a statement", "编目日期 等于 2002-05-17' or '1'='1", 2},
        {"comparison the field lacks", "媒体名称 大于 茶", 2},
        {"contains on a day", "编目日期 包含 2002", 2},
        {"no value", "媒体名称 等于", 2},
        {"unknown media type", "媒体类型 等于 胶片", 2},
    };
    for (const char* backend : {"sqlite", "postgres"})
        for (const auto& c : cases)
            QTest::addRow("%s: %s", backend, c.name)
                << backend << QString::fromUtf8(c.condition) << c.exitCode;
}

void TestCommandLine::hostileConditions() {
    QFETCH(QString, condition);
    QFETCH(int, exitCode);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    prepareDatabase(backend);
    // An item whose title is the typed text itself, so that a text value is seen as one.
    const QString title = condition.section(' ', 2);
    {
        TLibDM dm;
        QSqlQuery insert(TLibDM::LibDB());
        insert.prepare("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) values (9, 1, ?)");
        // title is everything after the second space, e.g. "x' or ..." from "媒体名称 等于 x' or ...",
        // the whole typed value. Only its first 80 characters are stored; the values of the cases
        // that should succeed are shorter, so the stored name equals the typed value.
        insert.addBindValue(title.left(80));
        QVERIFY(insert.exec());
    }
    const QString file = world_->dir() + "/清单.pdf";
    QCOMPARE(run({"report", "inventory", "--pdf", file, "--where", condition}), exitCode);
    if (exitCode == 2) {
        // A refusal prints the table of fields and comparisons on the error stream and writes no
        // PDF.
        QVERIFY2(err_.contains("媒体名称  等于 不等于 包含"), qPrintable(err_));
        QVERIFY(!QFile::exists(file));
        return;
    }
    // One item means only item 9 matched: the typed text was compared as a value, and none of the
    // four fixture rows matched.
    QVERIFY2(out_.startsWith("inventory: 1 item,"), qPrintable(out_ + err_));
    if (backend == Backend::Postgres) {
        TLibDM dm;
        // No large object exists afterwards, so the lo_from_bytea inside the value was never
        // called.
        QCOMPARE(scalar("select count(*) from pg_largeobject_metadata").toInt(), 0);
    }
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
        // A summary character that the text output cannot write in GBK; the line below counts it
        // as one "?".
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
    // Compared as raw bytes, so the check covers the encoding and the CRLF line ends actually
    // written, not text read back.
    QVERIFY(file.readAll().startsWith(" \r\n\xc1\xba\xd7\xa3\xa3\xbb -  \r\n"));  // 梁祝；
    // --type 5 keeps items 3 and 4.
    QCOMPARE(run({"report", "bookform", "--type", "5", "--text", text}), 0);
    QVERIFY2(out_.startsWith("bookform: 2 entries written"), qPrintable(out_));

    const QString pdf = world_->dir() + "/书本式目录.pdf";
    // The range 2002-05-01 to 2002-05-17 keeps items 1 and 2.
    QCOMPARE(
        run({"report", "bookform", "--pdf", pdf, "--from", "2002-05-01", "--to", "2002-05-17"}), 0);
    QVERIFY2(out_.startsWith("bookform: 2 entries, 1 page written to "), qPrintable(out_));
    QVERIFY(err_.isEmpty());
    // A character no font has (here one of a private plane) is drawn as an
    // empty box, and the line says so.
    {
        TLibDM dm;
        // The PDF line below counts 1, although 㐀 is still in the summary, so only the added
        // private-plane character is counted.
        execDirect(QString("update lib_bianma set bm_summaary='㐀%1' where bm_code=1")
                       .arg(QString::fromUcs4(U"\U0010FFFD")));
    }
    QCOMPARE(
        run({"report", "bookform", "--pdf", pdf, "--from", "2002-05-01", "--to", "2002-05-17"}), 0);
    QVERIFY2(out_.endsWith(" written to " + QFileInfo(pdf).absoluteFilePath() +
                           "; 1 characters no font has, printed as empty boxes\n"),
             qPrintable(out_));

    // The folder does not exist: exit 1, and the error names the file.
    const QString nowhere = world_->dir() + "/no/such/folder/目录.txt";
    QCOMPARE(run({"report", "bookform", "--text", nowhere}), 1);
    QVERIFY2(err_.contains("目录.txt"), qPrintable(err_));
    QVERIFY(out_.isEmpty());
    // No file matching *.txt.* is left in the test folder after the failure.
    QVERIFY(QDir(world_->dir()).entryList({"*.txt.*"}, QDir::Files).isEmpty());
}

// OUT and DIR are placeholders that failuresLeaveNoFile fills in; the rows for "database error"
// are recognised there by their tag.
void TestCommandLine::failuresLeaveNoFile_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString tag = QString::fromLatin1(backend) + ": ";
        QTest::newRow(qPrintable(tag + "database error"))
            << backend << QStringList{"report", "inventory", "--pdf", "OUT"} << "lib_bianma";
        QTest::newRow(qPrintable(tag + "unwritable file"))
            << backend << QStringList{"report", "workload", "--pdf", "DIR/no/such/folder/x.pdf"}
            << "x.pdf";
    }
    // The source errors are tried on SQLite only.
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
    // Chosen by the data tag, the table the reports read is dropped, so the report fails inside
    // the database.
    if (QByteArray(QTest::currentDataTag()).endsWith("database error")) {
        TLibDM dm;
        execDirect("drop table lib_bianma");
    }
    const QString file = world_->dir() + "/out.pdf";
    arguments.replaceInStrings("OUT", file).replaceInStrings("DIR", world_->dir());
    // Failures during the work exit 1, unlike refused arguments, which exit 2.
    QCOMPARE(run(arguments), 1);
    QVERIFY2(err_.contains(message), qPrintable(err_));
    QVERIFY(out_.isEmpty());
    // Nothing named *.pdf* or out* remains, so neither a finished nor a partial output file is
    // left.
    QVERIFY(QDir(world_->dir()).entryList({"*.pdf*", "out*"}, QDir::Files).isEmpty());
    // Opening a SQLite source whose file is missing must not create that file.
    QVERIFY(!QFile::exists(world_->dir() + "/none.db"));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
