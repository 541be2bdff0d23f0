/*
 * Runs the command line's restore as the operator keeper. It checks that a good backup replaces
 * the database, while every refused or failed restore leaves it as it was. Each test creates a
 * fresh SQLite file or server database and adds keeper, items 1 to 3 and one lib_jiemu row. It
 * backs these up, then deletes item 1 and adds item 4, so success reads back as 1, 2, 3 and any
 * refusal as 2, 3, 4. The test connection dm is closed before each restore and reopened afterwards
 * to read items; two tests also watch processes through /proc and a separately built worker
 * program.
 */
#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QUrl>

#include "cli/commands.h"
#include "core/stagedfile.h"
#include "data/libdm.h"
#include "data/restore.h"
#include "data/serverbackup.h"
#include "support/testsupport.h"

// The command line's restore: a backup goes back in place of the database,
// or, when anything is wrong, nothing changes.
class TestRestore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup();

    void restoresTheBackup_data() { addBackendRows(); }
    void restoresTheBackup();
    void refusesAndChangesNothing_data();
    void refusesAndChangesNothing();
    void refusesADatabaseInUse();
    void failingPartWayChangesNothing();
    void killedRestoreEndsItsClient();
    void workFilesOfAKilledRestoreCleared();
    void usage_data();
    void usage();

private:
    // The exit code, with everything the command wrote to standard output and to the error stream.
    struct Result {
        int code;
        QString out;
        QString err;
    };
    // Appends keeper's login to the given arguments. It writes the password file again on each
    // call and passes the path that writePasswordFile returns.
    Result restore(const QStringList& arguments);
    // Connects to a fresh database of the backend named in the settings store.
    void connectNew(Backend backend);
    // Assigning a new TLibDM destroys any earlier one first.
    void reconnect() { dm = std::make_unique<TLibDM>(); }
    // The operator "keeper" (right 9800) and items 1 to 3 backed up into
    // Media_1.dat; then item 1 goes and 4 comes.
    QString backupThenChange();
    // Item codes in ascending order, read through the connection that TLibDM::LibDB() gives.
    QList<int> items() const;

    std::unique_ptr<TestWorld> world;
    std::unique_ptr<TLibDM> dm;
    // Set only by connectNew for Postgres; cleanup drops it when non-empty.
    QString serverDatabase;
    // Set only for SQLite; beforeRestoreName and StagedFile::workPathOf derive the side files from
    // it.
    QString databaseFile;
};

void TestRestore::cleanup() {
    dm.reset();
    if (!serverDatabase.isEmpty()) dropServerDatabase(serverDatabase);
    serverDatabase.clear();
    world.reset();
}

TestRestore::Result TestRestore::restore(const QStringList& arguments) {
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const QStringList login{
        QStringLiteral("--user"), QStringLiteral("keeper"), QStringLiteral("--password-file"),
        writePasswordFile(world->dir() + QStringLiteral("/keeper.pass"), QStringLiteral("secret"))};
    const int code = CommandLine::run(
        QStringList{QStringLiteral("lanyi-media"), QStringLiteral("restore")} + arguments + login,
        outStream, errStream);
    // Flushing moves what the streams still buffer into out and err before they are copied into
    // the result.
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

void TestRestore::connectNew(Backend backend) {
    if (backend == Backend::Postgres) {
        const QUrl server(testServerUri());
        world->writeSettings(createServerDatabase(&serverDatabase), server.userName(),
                             server.password());
    } else {
        databaseFile = world->dir() + QStringLiteral("/media.db");
        world->writeSettings(QStringLiteral("sqlite:") + databaseFile);
    }
    reconnect();
}

QString TestRestore::backupThenChange() {
    addOperator(QStringLiteral("keeper"), QStringLiteral("secret"), {9800});
    for (int code = 1; code <= 3; ++code)
        execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (%1, '影片%1')")
                       .arg(code));
    // One programme row, which later tests count to tell the backup's state from later changes.
    execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_title) values (2, '节目')"));
    const QString file = world->dir() + QStringLiteral("/Media_1.dat");
    runBackupStatement(
        TLibDM::LibDB(), TLibDM::dialect().kind(),
        QStringLiteral("backup database Media to disk='%1' WITH FORMAT,INIT").arg(file));
    // These two changes come after the backup, so they mark the live state that a restore should
    // undo.
    execDirect(QStringLiteral("delete from lib_bianma where bm_code = 1"));
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (4, '之后')"));
    return file;
}

QList<int> TestRestore::items() const {
    QSqlQuery q(TLibDM::LibDB());
    q.exec(QStringLiteral("select bm_code from lib_bianma order by bm_code"));
    QList<int> codes;
    while (q.next()) codes << q.value(0).toInt();
    return codes;
}

void TestRestore::restoresTheBackup() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    connectNew(backend);
    const QString file = backupThenChange();
    QCOMPARE(items(), QList<int>({2, 3, 4}));
    // Closed so the command is the only one using the database while it replaces it.
    dm.reset();

    const Result result = restore({file, QStringLiteral("--yes")});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QVERIFY(result.err.isEmpty());
    // Exactly one line of output.
    QCOMPARE(result.out.count(QLatin1Char('\n')), 1);
    // The three items are codes 1 to 3, the ones held in the backup.
    QVERIFY2(
        result.out.startsWith(QStringLiteral("restore: ") + file + QStringLiteral(" (3 items)")),
        qPrintable(result.out));

    reconnect();
    QCOMPARE(items(), QList<int>({1, 2, 3}));
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 1);
    // The restored database goes on working: new rows get new keys.
    execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_title) values (3, '新节目')"));
    // Two distinct jm_id values show the new row got a key different from the restored row's.
    QCOMPARE(scalar(QStringLiteral("select count(distinct jm_id) from lib_jiemu")).toInt(), 2);
    if (backend == Backend::Sqlite) {
        // On SQLite the replaced file is kept under beforeRestoreName and named in the output;
        // opening it shows the items from before the restore.
        const QString kept = beforeRestoreName(databaseFile);
        QVERIFY(result.out.contains(kept));
        dm.reset();
        world->writeSettings(QStringLiteral("sqlite:") + kept);
        reconnect();
        QCOMPARE(items(), QList<int>({2, 3, 4}));
    }
}

// Four problems on each backend; the cut-short file and the other backend's backup both give the
// same damaged-file message.
void TestRestore::refusesAndChangesNothing_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("says");
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s, without --yes", backend) << backend << "unconfirmed"
                                                    << "--yes";
        QTest::addRow("%s, file cut short", backend) << backend << "truncated"
                                                     << "已损坏";
        QTest::addRow("%s, no such file", backend) << backend << "missing"
                                                   << "不存在";
        QTest::addRow("%s, the other backend's backup", backend) << backend << "foreign"
                                                                 << "已损坏";
    }
}

void TestRestore::refusesAndChangesNothing() {
    QFETCH(QString, problem);
    QFETCH(QString, says);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    connectNew(backend);
    QString file = backupThenChange();
    QStringList arguments{file, QStringLiteral("--yes")};
    if (problem == QLatin1String("unconfirmed")) {
        // Drops --yes, leaving only the file.
        arguments.removeLast();
    } else if (problem == QLatin1String("truncated")) {
        QFile cut(file);
        // Keeps only the first half of the backup's bytes.
        QVERIFY(cut.resize(cut.size() / 2));
    } else if (problem == QLatin1String("missing")) {
        // A name in the same directory that backupThenChange never wrote.
        arguments.first() = world->dir() + QStringLiteral("/Media_9.dat");
    } else {
        // A dump given to the embedded database, a database file given to the server.
        QFile other(file);
        QVERIFY(other.open(QIODevice::WriteOnly));
        // The lengths are given explicitly so the zero bytes inside the headers stay in the
        // arrays.
        other.write(backend == Backend::Sqlite ? QByteArray("PGDMP\x01\x0e\x00", 8)
                                               : QByteArray("SQLite format 3\0", 16));
        other.close();
    }
    dm.reset();

    const Result result = restore(arguments);
    // Only a non-zero code is required, with nothing on standard output.
    QVERIFY(result.code != 0);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(says), qPrintable(result.err));

    reconnect();
    QCOMPARE(items(), QList<int>({2, 3, 4}));
    if (backend == Backend::Sqlite) {
        // On SQLite a refusal also leaves neither the kept copy nor a work file beside the
        // database.
        QVERIFY(!QFile::exists(beforeRestoreName(databaseFile)));
        QVERIFY(!QFile::exists(StagedFile::workPathOf(databaseFile)));
    }
}

void TestRestore::refusesADatabaseInUse() {
    connectNew(Backend::Sqlite);
    const QString file = backupThenChange();
    dm.reset();
    {
        // Another program holds the database open.
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other program"));
        other.setDatabaseName(databaseFile);
        QVERIFY(other.open());
        // Runs a query so the other connection has actually read the file, not only opened it.
        QSqlQuery(other).exec(QStringLiteral("select count(*) from lib_bianma"));

        const Result result = restore({file, QStringLiteral("--yes")});
        // Refused with exit code 1 while the other connection stays open.
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(QStringLiteral("正被其他程序使用")), qPrintable(result.err));
        // The handle goes out of scope before removeDatabase, as Qt requires that no QSqlDatabase
        // object still uses the connection being removed.
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other program"));
    reconnect();
    QCOMPARE(items(), QList<int>({2, 3, 4}));
    // Nor is a work file left behind.
    QVERIFY(!QFile::exists(StagedFile::workPathOf(databaseFile)));
}

void TestRestore::failingPartWayChangesNothing() {
    // Needs the server; there is no SQLite variant of this test.
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    connectNew(Backend::Postgres);
    const QString file = backupThenChange();
    // A second programme row after the backup, so a completed restore would leave 1 row and an
    // undone one leaves 2.
    execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_title) values (4, '之后')"));
    // An object the backup does not know depends on the item table: the
    // restore has replaced other tables when dropping that one fails.
    execDirect(QStringLiteral("create view items_on_loan as select bm_code from lib_bianma"));
    dm.reset();

    const Result result = restore({file, QStringLiteral("--yes")});
    QCOMPARE(result.code, 1);
    QVERIFY(result.out.isEmpty());
    // The error names the view that blocked the drop.
    QVERIFY2(result.err.contains(QStringLiteral("items_on_loan")), qPrintable(result.err));

    reconnect();
    QCOMPARE(items(), QList<int>({2, 3, 4}));
    // Items, programmes and the view all match the state before the restore ran.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("select count(*) from items_on_loan")).toInt(), 3);
}

namespace {
// The process's command name from /proc, or empty when it cannot be read, for example once the
// process is gone.
QString processName(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLatin1(comm.readAll()).trimmed()
                                          : QString();
}

// The child processes of pid with the given name.
QList<qint64> childProcesses(qint64 pid, const QString& name) {
    QList<qint64> found;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!list.open(QIODevice::ReadOnly)) continue;
        // An empty file splits into one empty element, which the isEmpty check skips.
        for (const QByteArray& child : list.readAll().simplified().split(' '))
            if (!child.isEmpty() && processName(child.toLongLong()) == name)
                found << child.toLongLong();
    }
    return found;
}

// Gone, or ended and not yet collected by whoever inherited it.
bool ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    // The state letter sits two characters past the last ')', because the command name in
    // parentheses may itself hold ')'; for "123 (pg_restore) Z ..." that letter is Z.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}
}  // namespace

void TestRestore::killedRestoreEndsItsClient() {
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    // The worker's path comes from the environment; the test fails at once when the file is not
    // there.
    const QString worker = qEnvironmentVariable("LANYI_RESTORE_WORKER");
    QVERIFY2(QFile::exists(worker), "restoreworker not built");
    connectNew(Backend::Postgres);
    const QString file = backupThenChange();
    // Another session reads the item table and stays in its transaction, so
    // the restore's client waits to drop the table. (This session watches:
    // one inside a transaction sees the server's activity as it was.)
    const QString reader = QStringLiteral("reader");
    {
        // Opened under the name reader through a clone of the library connection. The handle
        // leaves scope at the block's end, but the connection and its open transaction stay
        // registered.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(TLibDM::LibDB(), reader);
        QVERIFY(other.open());
        QVERIFY(other.transaction());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("select count(*) from lib_bianma")));
    }
    // Counts pg_restore sessions on this database that are waiting for a lock.
    const auto waitingRestores = [] {
        return scalar(QStringLiteral("select count(*) from pg_stat_activity where "
                                     "datname = current_database() and wait_event_type = 'Lock' "
                                     "and application_name = 'pg_restore'"))
            .toInt();
    };

    QProcess restoring;
    restoring.start(worker, {file});
    QVERIFY(restoring.waitForStarted());
    // The backup is read through two pg_restore runs first; the third one
    // connects and waits.
    QTRY_COMPARE_WITH_TIMEOUT(waitingRestores(), 1, 60000);
    // Exactly one pg_restore must run as a child of the worker; its pid is kept so it can be
    // watched after the worker dies.
    const QList<qint64> client =
        childProcesses(restoring.processId(), QStringLiteral("pg_restore"));
    QCOMPARE(client.size(), 1);
    // Kills the client when the test function is left. A failed check that returns early then does
    // not leave a pg_restore holding the database.
    struct LeftRunning {
        qint64 pid;
        ~LeftRunning() {
            if (!ended(pid)) ::kill(pid_t(pid), SIGKILL);
        }
    } cleanup{client.first()};

    ::kill(pid_t(restoring.processId()), SIGKILL);
    QVERIFY(restoring.waitForFinished(10000));
    // Ended here includes a zombie that nobody has collected yet.
    QTRY_VERIFY_WITH_TIMEOUT(ended(client.first()), 10000);

    // Its unfinished transaction goes with it.
    QSqlDatabase::database(reader).rollback();
    QSqlDatabase::database(reader).close();
    QSqlDatabase::removeDatabase(reader);
    // Waits up to 10 seconds until no session other than this one is connected, so neither reader
    // nor the restore's client remains.
    QTRY_COMPARE_WITH_TIMEOUT(
        scalar(QStringLiteral("select count(*) from pg_stat_activity where "
                              "datname = current_database() and pid <> pg_backend_pid()"))
            .toInt(),
        0, 10000);
    // The items are those from before the restore.
    QCOMPARE(items(), QList<int>({2, 3, 4}));
}

// Needs no backup, since only files beside the database are involved.
void TestRestore::workFilesOfAKilledRestoreCleared() {
    connectNew(Backend::Sqlite);
    dm.reset();
    // What a restore killed part-way leaves beside the database.
    const QStringList leftOver{StagedFile::workPathOf(databaseFile),
                               StagedFile::workPathOf(beforeRestoreName(databaseFile))};
    for (const QString& path : leftOver) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a copy");
    }
    // Opening a connection alone removes both files.
    reconnect();
    for (const QString& path : leftOver) QVERIFY2(!QFile::exists(path), qPrintable(path));
}

// Each argument list is malformed in one way; restore still appends the login to it.
void TestRestore::usage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no file") << QStringList{QStringLiteral("--yes")};
    QTest::newRow("two files") << QStringList{"a.dat", "b.dat", "--yes"};
    QTest::newRow("unknown option") << QStringList{"a.dat", "--force"};
    QTest::newRow("--source without a value") << QStringList{"a.dat", "--yes", "--source"};
}

void TestRestore::usage() {
    QFETCH(QStringList, arguments);
    const Result result = restore(arguments);
    // Exit code 2 for bad usage, with an error message that names the command.
    QCOMPARE(result.code, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY(result.err.contains(QStringLiteral("restore")));
}

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
