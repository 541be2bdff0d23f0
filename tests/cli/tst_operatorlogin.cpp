/*
 * Runs the command line's report and restore commands under each kind of operator login, and
 * checks both refusals and accepted logins. For each row, prepare builds a fresh database, either
 * a SQLite file or a server database. It seeds the database with operators, two items, a one-item
 * backup and two password files. run then expands the placeholders in the arguments, calls
 * CommandLine::run and captures its two streams in out_ and err_. The test's own connection dm_ is
 * closed before each command and reopened only to check rows afterwards.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>
#include <QUrl>

#include "cli/commands.h"
#include "core/globals.h"
#include "data/libdm.h"
#include "data/passwords.h"
#include "data/serverbackup.h"
#include "support/testsupport.h"

// Every command that works on the database runs for an operator who logs in
// as at the login window and holds the right the main window asks for; a
// refusal does nothing and leaves no file.
class TestOperatorLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new TestWorld for every row, so settings, database, backup and password files never carry
    // over from an earlier row.
    void init() { world_ = std::make_unique<TestWorld>(); }
    void cleanup();

    void refusals_data();
    void refusals();
    void accepted_data();
    void accepted();
    void passwordFiles_data();
    void passwordFiles();

private:
    // A database with two items, a backup of it in Media_1.dat, the operators
    // lib1 (1000), print (8000), keeper (9800), off (disabled, every right)
    // and legacy (1000, a password from before hashing), all with "secret".
    void prepare(Backend backend);
    // Expands the DIR and BACKUP placeholders, runs the command and returns its exit code; the
    // text the command wrote is left in out_ and err_.
    int run(const QStringList& arguments);

    std::unique_ptr<TestWorld> world_;
    // Open only while prepare seeds rows or a test checks them afterwards; empty while the command
    // under test runs.
    std::unique_ptr<TLibDM> dm_;
    // Filled through the pointer given to createServerDatabase, and only for the Postgres backend.
    QString serverDatabase_;
    QString backup_;
    QString out_, err_;
};

// Closes the connection before dropping the server database. It drops only when prepare created
// one, and clears the name so a later SQLite row drops nothing.
void TestOperatorLogin::cleanup() {
    dm_.reset();
    if (!serverDatabase_.isEmpty()) dropServerDatabase(serverDatabase_);
    serverDatabase_.clear();
    world_.reset();
}

void TestOperatorLogin::prepare(Backend backend) {
    if (backend == Backend::Postgres) {
        const QUrl server(testServerUri());
        // The server login comes from the user and password parts of the test server URI.
        world_->writeSettings(createServerDatabase(&serverDatabase_), server.userName(),
                              server.password());
    } else {
        world_->writeSettings("sqlite:" + world_->dir() + "/media.db");
    }
    dm_ = std::make_unique<TLibDM>();
    addOperator("lib1", "secret", {1000});
    addOperator("print", "secret", {8000});
    addOperator("keeper", "secret", {9800});
    addOperator("off", "secret", {1000, 8000, 9800}, false);
    // Written straight into the table as plain text, so legacy is the one operator whose stored
    // password is not a hash.
    execDirect(
        "insert into lib_user (us_code, us_pass, us_name, us_sign) values "
        "('legacy', 'secret', 'legacy', '1')");
    execDirect("insert into lib_right (rg_code, rg_menucode) values ('legacy', 1000)");
    // Item 1 goes into the backup and item 2 only into the live database, so a count of 2
    // afterwards shows no restore ran, since the backup would bring it back to 1.
    execDirect("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) values (1, 3, '梁祝')");
    backup_ = world_->dir() + "/Media_1.dat";
    runBackupStatement(TLibDM::LibDB(), TLibDM::dialect().kind(),
                       QString("backup database Media to disk='%1' WITH FORMAT,INIT").arg(backup_));
    execDirect("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) values (2, 3, '茶馆')");
    // Closed so the command under test opens the database itself.
    dm_.reset();
    writePasswordFile(world_->dir() + "/secret.pass", "secret");
    // Differs from the right password only in case, so the wrong-password rows show the comparison
    // is case-sensitive.
    writePasswordFile(world_->dir() + "/wrong.pass", "Secret");
}

int TestOperatorLogin::run(const QStringList& arguments) {
    out_.clear();
    err_.clear();
    // The streams are destroyed when run returns, which flushes everything written into out_ and
    // err_.
    QTextStream out(&out_), err(&err_);
    QStringList command = QStringList{"lanyi-media"} + arguments;
    // Replaces inside every argument, so "DIR/out.pdf" becomes the world directory plus
    // "/out.pdf".
    command.replaceInStrings("DIR", world_->dir()).replaceInStrings("BACKUP", backup_);
    return CommandLine::run(command, out, err);
}

// Eleven cases on each of two backends give 22 rows; refused logins and missing rights end with 4,
// the missing --user with 2.
void TestOperatorLogin::refusals_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("passwordFile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QStringList inventory{"report", "inventory", "--pdf", "DIR/out.pdf"};
    const QStringList workload{"report", "workload", "--pdf", "DIR/out.pdf"};
    const QStringList bookform{"report", "bookform", "--text", "DIR/out.txt"};
    const QStringList restore{"restore", "BACKUP", "--yes"};
    const struct {
        const char* name;
        QStringList arguments;
        const char* user;
        const char* file;
        int exitCode;
        const char* says;
    } cases[] = {
        {"report, no such user", inventory, "nobody", "secret", 4, "没有此用户"},
        {"report, wrong password", inventory, "lib1", "wrong", 4, "密码错误"},
        {"report, disabled account", inventory, "off", "secret", 4, "此用户已停用"},
        {"report, no report right", inventory, "keeper", "secret", 4,
         "用户 keeper 没有打印报表的权限（需要功能代码 1000 或 8000）"},
        {"text file, no report right", bookform, "keeper", "secret", 4, "没有打印报表的权限"},
        {"workload needs 8000", workload, "lib1", "secret", 4, "（需要功能代码 8000）"},
        {"report, no operator", inventory, "", "secret", 2, "--user CODE"},
        {"restore, wrong password", restore, "keeper", "wrong", 4, "密码错误"},
        {"restore, disabled account", restore, "off", "secret", 4, "此用户已停用"},
        {"restore, no restore right", restore, "lib1", "secret", 4,
         "用户 lib1 没有恢复数据库的权限（需要功能代码 9800）"},
        {"restore, a report operator", restore, "print", "secret", 4, "没有恢复数据库的权限"},
    };
    // refusals does not QFETCH this backend column; it takes the backend from LANYI_BACKEND().
    for (const char* backend : {"sqlite", "postgres"})
        for (const auto& c : cases)
            QTest::addRow("%s: %s", backend, c.name) << backend << c.arguments << c.user << c.file
                                                     << c.exitCode << QString::fromUtf8(c.says);
}

void TestOperatorLogin::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, user);
    QFETCH(QString, passwordFile);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    prepare(backend);
    // An empty user leaves --user out altogether, which is the usage case.
    if (!user.isEmpty()) arguments << "--user" << user;
    // A row's file "wrong" becomes DIR/wrong.pass, the file prepare wrote with the differently
    // cased password.
    arguments << "--password-file"
              << "DIR/" + passwordFile + ".pass";
    QCOMPARE(run(arguments), exitCode);
    QVERIFY2(err_.contains(says), qPrintable(err_));
    // A refusal writes nothing to standard output and creates no out.pdf or out.txt.
    QVERIFY(out_.isEmpty());
    QVERIFY(QDir(world_->dir()).entryList({"out*"}, QDir::Files).isEmpty());
    // prepare closed the connection, so one is opened again just to count.
    dm_ = std::make_unique<TLibDM>();
    QCOMPARE(scalar("select count(*) from lib_bianma").toInt(), 2);
    // No operator is left recorded as logged in.
    QVERIFY(globals().login.code.isEmpty());
}

// Every case logs in with secret.pass. Only the start of the first output line is compared, so
// "workload: " and "restore: " check no more than the command's name.
void TestOperatorLogin::accepted_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("line");
    const QStringList inventory{"report", "inventory", "--pdf", "DIR/out.pdf"};
    const struct {
        const char* name;
        QStringList arguments;
        const char* user;
        const char* line;
    } cases[] = {
        {"report under 1000", inventory, "lib1", "inventory: 2 items"},
        {"report under 8000", inventory, "print", "inventory: 2 items"},
        {"workload under 8000",
         {"report", "workload", "--pdf", "DIR/out.pdf"},
         "print",
         "workload: "},
        {"a password from before hashing", inventory, "legacy", "inventory: 2 items"},
        {"restore under 9800", {"restore", "BACKUP", "--yes"}, "keeper", "restore: "},
    };
    for (const char* backend : {"sqlite", "postgres"})
        for (const auto& c : cases)
            QTest::addRow("%s: %s", backend, c.name) << backend << c.arguments << c.user << c.line;
}

void TestOperatorLogin::accepted() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, user);
    QFETCH(QString, line);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    prepare(backend);
    QCOMPARE(run(arguments + QStringList{"--user", user, "--password-file", "DIR/secret.pass"}), 0);
    // On failure the message shows both streams.
    QVERIFY2(out_.startsWith(line), qPrintable(out_ + err_));
    QCOMPARE(globals().login.code, user);
    // A plain password is replaced by its hash at the first login, as at the window.
    if (user == QLatin1String("legacy")) {
        // Reopened because prepare closed the connection; the stored value must now be a hash
        // rather than "secret".
        dm_ = std::make_unique<TLibDM>();
        QVERIFY(Passwords::isHash(
            scalar("select us_pass from lib_user where us_code='legacy'").toString()));
    }
}

// A permissions value of -1 means no file is written at all. An empty says matches any error text,
// so those rows check only the exit code and the output file.
void TestOperatorLogin::passwordFiles_data() {
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    // Qt's owner read and write flags make mode 0600; adding ReadGroup gives 0640 and WriteOther
    // gives 0602, the modes the messages name.
    const int owner = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTest::newRow("owner only") << owner << QByteArray("secret\n") << 0 << "";
    QTest::newRow("read-only, no line end")
        << int(QFileDevice::ReadOwner) << QByteArray("secret") << 0 << "";
    // Accepted with password "secret", so the \r and everything after the first line are not taken
    // into the password.
    QTest::newRow("windows line end") << owner << QByteArray("secret\r\nmore\n") << 0 << "";
    QTest::newRow("group may read")
        << (owner | int(QFileDevice::ReadGroup)) << QByteArray("secret\n") << 4 << "权限为 0640";
    QTest::newRow("others may read")
        << (owner | int(QFileDevice::ReadOther)) << QByteArray("secret\n") << 4 << "chmod 600";
    QTest::newRow("others may write")
        << (owner | int(QFileDevice::WriteOther)) << QByteArray("secret\n") << 4 << "0602";
    QTest::newRow("no such file") << -1 << QByteArray() << 1 << "不存在";
}

void TestOperatorLogin::passwordFiles() {
    QFETCH(int, permissions);
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    prepare(Backend::Sqlite);
    const QString path = world_->dir() + "/given.pass";
    if (permissions >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Set after writing, so the read-only row's file still gets its content first.
        QVERIFY(file.setPermissions(QFileDevice::Permissions(permissions)));
    }
    QCOMPARE(run({"report", "inventory", "--pdf", "DIR/out.pdf", "--user", "lib1",
                  "--password-file", path}),
             exitCode);
    QVERIFY2(err_.contains(says), qPrintable(err_));
    // The PDF exists exactly when the command succeeded.
    QCOMPARE(QFile::exists(world_->dir() + "/out.pdf"), exitCode == 0);
}

QTEST_MAIN(TestOperatorLogin)
#include "tst_operatorlogin.moc"
