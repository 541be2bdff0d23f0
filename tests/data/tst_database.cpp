/*
 * Runs TLibDM, the schema, Query, Table, Transaction and the code counter against real databases.
 * Tests whose rows come from addBackendRows run once per backend, and LANYI_BACKEND gives the
 * row's backend. Each test starts in a fresh TestWorld, which writes settings, provides folders
 * and opens databases. Opening goes through TLibDM, which reads the stored data source name and
 * leaves globals().handOver at "OK" on success. Helpers such as execSql, execDirect and scalar
 * then act on that open connection, while runOutside, cloned connections and worker processes
 * named by LANYI_COUNTER_WORKER stand for other programs and workstations.
 */
#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

#include "core/dberror.h"
#include "core/dbfailure.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/settingsstore.h"
#include "data/counter.h"
#include "data/datasource.h"
#include "data/libdm.h"
#include "data/query.h"
#include "data/sqltext.h"
#include "data/table.h"
#include "data/transaction.h"
#include "support/testsupport.h"

// The connection, the schema on each backend, pinyin order and the item-code
// counter, against real databases.
class TestDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test gets a new TestWorld and loses it in cleanup, so settings and files never carry
    // over from one test to the next.
    void init() { world_ = std::make_unique<TestWorld>(); }
    void cleanup() { world_.reset(); }

    void resolvesDataSourceNames_data();
    void resolvesDataSourceNames();
    void defaultNameOpensEmbeddedDatabase();
    void storeWithoutDataSourceNameMeansDefault();
    void unreachableSourcesThrow_data();
    void unreachableSourcesThrow();
    void odbcDataSource();

    void schemaAndInitialRows_data() { addBackendRows(); }
    void schemaAndInitialRows();
    void failedSchemaInstallLeavesNothing_data() { addBackendRows(); }
    void failedSchemaInstallLeavesNothing();
    void embeddedFileStaysPlainSqlite();
    void pinyinOrder_data() { addBackendRows(); }
    void pinyinOrder();
    void tablePostKeepsRefusedRow_data() { addBackendRows(); }
    void tablePostKeepsRefusedRow();
    void backupStatementWritesAFile_data() { addBackendRows(); }
    void backupStatementWritesAFile();
    void duplicateKeyReadsAsSuch_data() { addBackendRows(); }
    void duplicateKeyReadsAsSuch();
    void failedBackupKeepsThePreviousOne_data();
    void failedBackupKeepsThePreviousOne();
    void transactionRollsBack_data() { addBackendRows(); }
    void transactionRollsBack();

    void counterHandsOutInOrder_data() { addBackendRows(); }
    void counterHandsOutInOrder();
    void counterBehindCodesInUse_data();
    void counterBehindCodesInUse();
    void counterHeldByAnotherConnection_data() { addBackendRows(); }
    void counterHeldByAnotherConnection();
    void counterWaitsForABriefHolder_data() { addBackendRows(); }
    void counterWaitsForABriefHolder();
    void backslashesStayPlainOnAnyServerSetting();
    void titleSearchIndexOnServer();
    void severalWorkstationsStartOnAnEmptyDatabase_data() { addBackendRows(); }
    void severalWorkstationsStartOnAnEmptyDatabase();
    void embeddedFilesAreTheOwnersOnly_data();
    void embeddedFilesAreTheOwnersOnly();
    void counterUnderSeveralProcesses_data() { addBackendRows(); }
    void counterUnderSeveralProcesses();

private:
    std::unique_ptr<TestWorld> world_;
};

// A kind of -1 means resolveDataSource returns nothing. "<embedded>" stands for
// embeddedDatabasePath(), which lies in the test world's folder.
void TestDatabase::resolvesDataSourceNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");  // -1: cannot be reached
    QTest::addColumn<QString>("location");
    QTest::newRow("sqlite file") << "sqlite:/srv/media.db" << int(DataSource::Kind::SqliteFile)
                                 << "/srv/media.db";
    // A sqlite: prefix needs a path after it.
    QTest::newRow("sqlite without path") << "sqlite:" << -1 << "";
    // A postgresql URI is kept whole as the location.
    QTest::newRow("postgres uri") << "postgresql://h:5433/media" << int(DataSource::Kind::Postgres)
                                  << "postgresql://h:5433/media";
    QTest::newRow("built-in default")
        << "MediaODBC" << int(DataSource::Kind::Embedded) << "<embedded>";
    QTest::newRow("unknown name") << "NoSuchSource" << -1 << "";
    QTest::newRow("empty name") << "" << -1 << "";
}

void TestDatabase::resolvesDataSourceNames() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, location);
    const auto source = resolveDataSource(name);
    QCOMPARE(source.has_value(), kind >= 0);
    if (source) {
        QCOMPARE(int(source->kind), kind);
        QCOMPARE(source->location,
                 location == QLatin1String("<embedded>") ? embeddedDatabasePath() : location);
    }
}

void TestDatabase::defaultNameOpensEmbeddedDatabase() {
    // No settings key: the built-in name, the embedded file in the data folder.
    QVERIFY(!QFile::exists(world_->settingsPath()));
    {
        TLibDM dm;
        // dataSourceName reports the built-in name even though nothing was stored.
        QCOMPARE(dm.dataSourceName(), QStringLiteral("MediaODBC"));
        // handOver reads "OK" once the connection is open.
        QCOMPARE(globals().handOver, QStringLiteral("OK"));
        QCOMPARE(TLibDM::dialect().kind(), Dialect::Kind::Sqlite);
    }
    // The embedded file lies inside the test world's folder and exists once TLibDM has opened it.
    QVERIFY(embeddedDatabasePath().startsWith(world_->dir()));
    QVERIFY(QFile::exists(embeddedDatabasePath()));
}

void TestDatabase::storeWithoutDataSourceNameMeansDefault() {
    // Choosing an input method on a default workstation writes the store
    // with that value alone; the next start still opens the embedded database.
    QVERIFY(SettingsStore().write({{QStringLiteral("INPUTTYPE"), QStringLiteral("ibus")}}));
    {
        TLibDM dm;
        // A store holding only the input method leaves the data source name at its default.
        QCOMPARE(dm.dataSourceName(), QStringLiteral("MediaODBC"));
    }
    QVERIFY(QFile::exists(embeddedDatabasePath()));
}

void TestDatabase::unreachableSourcesThrow_data() {
    QTest::addColumn<QString>("odbcName");
    QTest::addColumn<QString>("encodedUser");
    QTest::newRow("unknown name") << "NoSuchSource"
                                  << "";
    QTest::newRow("name stored empty") << ""
                                       << "";
    QTest::newRow("server down") << "postgresql://127.0.0.1:1/media"
                                 << "";
    QTest::newRow("malformed encoded login") << "MediaODBC"
                                             << "34x3";
}

void TestDatabase::unreachableSourcesThrow() {
    QFETCH(QString, odbcName);
    QFETCH(QString, encodedUser);
    // Each row stores a data source that cannot be opened. The last row keeps the default name but
    // stores an unusable encoded USERNAME.
    world_->writeSettings(odbcName);
    if (!encodedUser.isEmpty()) {
        QSettings raw(world_->settingsPath(), QSettings::IniFormat);
        raw.setValue(QStringLiteral("USERNAME"), encodedUser);
    }
    bool failed = false;
    try {
        // Construction alone must throw, and any std::exception is accepted.
        TLibDM dm;
    } catch (const std::exception&) {
        failed = true;
    }
    QVERIFY(failed);
    QVERIFY(globals().handOver != QLatin1String("OK"));
    // A failed open must not leave the named Qt connection registered.
    QVERIFY(!QSqlDatabase::contains(QLatin1String(kConnectionName)));
}

void TestDatabase::odbcDataSource() {
    // A real ODBC data source: the SQLite ODBC driver over a database file,
    // registered in an odbc.ini of our own.
    const QString file = world_->dir() + QStringLiteral("/odbc.db");
    {
        // Seeds the file through a separate connection with counter value 41, so reading 41 later
        // proves the query went through ODBC to this very file.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table lib_bianmaid (id_id integer)"));
        QSqlQuery(db).exec(QStringLiteral("insert into lib_bianmaid values (41)"));
        db.close();
    }
    // Removed only after the block has destroyed db, since removeDatabase expects no handle to the
    // connection still to exist.
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    QString driver;
    for (const QString& candidate :
         {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"),
          QStringLiteral("/usr/lib/odbc/libsqlite3odbc.so")})
        if (QFile::exists(candidate)) driver = candidate;
    QVERIFY2(!driver.isEmpty(), "the SQLite ODBC driver (libsqliteodbc) is not installed");
    QFile ini(world_->dir() + QStringLiteral("/odbc.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[LanyiTest]\nDriver=%1\nDatabase=%2\n").arg(driver, file).toUtf8());
    ini.close();
    // unixODBC looks up data sources in the files these variables name, so the test's odbc.ini is
    // used in place of the system's.
    qputenv("ODBCINI", ini.fileName().toLocal8Bit());
    qputenv("ODBCSYSINI", world_->dir().toLocal8Bit());

    // isOdbcDataSource must find the name in the test's odbc.ini.
    QVERIFY(isOdbcDataSource(QStringLiteral("LanyiTest")));
    world_->writeSettings(QStringLiteral("LanyiTest"));
    {
        TLibDM dm;
        // The connection goes through QODBC, yet the dialect must still come out as SQLite.
        QCOMPARE(TLibDM::LibDB().driverName(), QStringLiteral("QODBC"));
        QCOMPARE(TLibDM::dialect().kind(), Dialect::Kind::Sqlite);
        Query q;
        q.setSql(QStringLiteral("select id_id from lib_bianmaid"));
        q.open();
        QCOMPARE(q.integer(QStringLiteral("id_id")), 41);
    }
    // Cleared so that later tests see the system's ODBC configuration again.
    qunsetenv("ODBCINI");
    qunsetenv("ODBCSYSINI");
}

void TestDatabase::schemaAndInitialRows() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    // A fresh schema has the counter at 1, lib_canshub empty, lib_jiezhilx seeded, and these five
    // menu codes present.
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_canshub")).toInt(), 0);
    QVERIFY(scalar(QStringLiteral("select count(*) from lib_jiezhilx")).toInt() > 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_gongneng where gn_menucode in "
                                   "(1000,8000,9700,9800,9900)"))
                 .toInt(),
             5);
    // The notebook creates its own table; the sysobjects view answers its test.
    Query q;
    q.setSql(QStringLiteral("select * from sysobjects where name ='lib_notepad'"));
    q.open();
    QVERIFY(q.isEmpty());
    q.setSql(QStringLiteral("select * from sysobjects where name ='lib_bianma'"));
    q.open();
    QVERIFY(!q.isEmpty());
    // A media type code above 99 is refused by the database itself.
    QVERIFY_THROWS_EXCEPTION(
        DbError,
        execSql({QStringLiteral("insert into lib_jiezhilx (jz_id, jz_type) values (100, 'x')")}));
    // The notebook's own creation statements run on every backend.
    execSql({QStringLiteral("create table lib_notepad ( "),
             QStringLiteral("\tnp_no \t\tint NOT NULL IDENTITY (1, 1),"),
             QStringLiteral("\tnp_date \tdatetime default(getdate()),"),
             QStringLiteral("\tnp_text \ttext default(''),"),
             QStringLiteral("\tnp_operator \tchar(6) default(''),"),
             QStringLiteral("\tnp_oprname \tchar(20) default('')"), QStringLiteral(") ")});
    execSql({QStringLiteral("ALTER TABLE lib_notepad ADD CONSTRAINT "),
             QStringLiteral("PK_lib_notepad PRIMARY KEY NONCLUSTERED"), QStringLiteral("(np_no)")});
    execSql({QStringLiteral("insert into lib_notepad (np_text) values ('a')")});
    // np_no = 1 with a non-null np_date shows that the IDENTITY column counts from 1 and that the
    // getdate() default is filled in.
    QCOMPARE(scalar(QStringLiteral(
                        "select count(*) from lib_notepad where np_no = 1 and np_date is not null"))
                 .toInt(),
             1);
}

namespace {
// Runs statements on a database outside LibDB (as another program would).
QStringList runOutside(const QString& source, const QStringList& statements) {
    QStringList tables;
    {
        QSqlDatabase db;
        if (source.startsWith(QLatin1String("sqlite:"))) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside"));
            // mid(7) strips the seven characters of "sqlite:". For a URL, the path's leading slash
            // is likewise dropped to give the database name, and the port defaults to 5432.
            db.setDatabaseName(source.mid(7));
        } else {
            const QUrl url(source);
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("outside"));
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setDatabaseName(url.path().mid(1));
            db.setUserName(url.userName());
            db.setPassword(url.password());
        }
        // qFatal ends the whole test program, so a broken setup step can never pass as a test
        // result.
        if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
        for (const QString& statement : statements) {
            QSqlQuery q(db);
            if (!q.exec(statement)) qFatal("%s", qPrintable(q.lastError().text()));
        }
        // Table names are read before closing, so an empty statement list just lists the tables.
        tables = db.tables();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outside"));
    return tables;
}
}  // namespace

void TestDatabase::failedSchemaInstallLeavesNothing() {
    // The schema's last statement meets a table in its way: everything before
    // it is rolled back, so the next start installs the schema again instead
    // of taking a half-made database for a complete one.
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    const QString source = world_->dataSourceFor(backend);
    // Made through a separate connection, so TLibDM finds it already there.
    runOutside(source, {QStringLiteral("create table sysobjects (name varchar(20))")});
    const QUrl server(testServerUri());
    // For PostgreSQL, the URI is stored without its user info, and the test server's login is
    // passed separately.
    if (backend == Backend::Postgres)
        world_->writeSettings(QUrl(source).toString(QUrl::RemoveUserInfo), server.userName(),
                              server.password());
    else
        world_->writeSettings(source);
    // Constructing TLibDM must throw DbError and leave no open connection.
    QVERIFY_THROWS_EXCEPTION(DbError, TLibDM());
    QVERIFY(!TLibDM::isOpen());
    // After the failure, only the pre-made table is left.
    QCOMPARE(runOutside(source, {}), QStringList{QStringLiteral("sysobjects")});

    runOutside(source, {QStringLiteral("drop table sysobjects")});
    TLibDM dm;
    // With the obstacle dropped, a normal start installs the schema and the counter begins at 1.
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(), 1);
}

void TestDatabase::embeddedFileStaysPlainSqlite() {
    // The standard sqlite3 tool reads and writes the file: nothing in it needs our collation.
    world_->openDatabase(Backend::Sqlite);
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (1, '数据库')"));
    world_->closeDatabase();
    // Runs the sqlite3 command-line tool found on PATH. Exit code 0 and two names printed show
    // that it could insert and sort with nothing of ours loaded.
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"),
               {world_->dir() + QStringLiteral("/media.db"),
                QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (2, '艺术'); "
                               "select bm_name from lib_bianma order by bm_name;")});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    // SkipEmptyParts drops the trailing newline, so two lines mean two names.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size(),
             2);
}

void TestDatabase::pinyinOrder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    // 阿 a, 北 bei, 长 chang, 中 zhong: pinyin order, unlike code-point order;
    // digits first, Han before Latin (the Chinese collation's order), Latin letters without case
    // first.
    const QStringList expected{QStringLiteral("2001太空漫游"), QStringLiteral("阿里"),
                               QStringLiteral("北京"),         QStringLiteral("北京 夜景"),
                               QStringLiteral("长城"),         QStringLiteral("中国"),
                               QStringLiteral("中国历史"),     QStringLiteral("abc"),
                               QStringLiteral("ABC"),          QStringLiteral("abd")};
    // Trace: reversing gives abd, ABC, abc, 中国历史, 中国, 长城, 北京 夜景, 北京, 阿里, 2001太空漫游. Swapping places
    // 2 and 7 then puts 北京 third and abc eighth, so neither the insertion order nor the codes
    // match the expected order.
    QStringList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[2], shuffled[7]);
    int code = 1;
    for (const QString& t : shuffled)
        execSql({QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (%1, %2)")
                     .arg(code++)
                     .arg(sqlQuote(t))});
    Query q;
    q.setSql(QStringLiteral("select bm_name from lib_bianma order by bm_name"));
    q.open();
    QStringList order;
    // Names are collected in the order the query returns them, until eof.
    for (; !q.eof(); q.next()) order << q.text(QStringLiteral("bm_name"));
    QCOMPARE(order, expected);
}

void TestDatabase::tablePostKeepsRefusedRow() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    Table types(QStringLiteral("dbo.lib_jiezhilx"));
    // QAbstractItemModelTester checks the model's signals and counts through open, append, the
    // refused post and the retry, and fails the test on any inconsistency.
    QAbstractItemModelTester tester(&types, QAbstractItemModelTester::FailureReportingMode::QtTest);
    types.open();
    const int before = types.rowCount();
    // jz_id 1 is already among the seeded rows, so post() is refused as a duplicate.
    const int row = types.append(
        {{QStringLiteral("jz_id"), 1}, {QStringLiteral("jz_type"), QStringLiteral("重复")}});
    QVERIFY_THROWS_EXCEPTION(DbError, types.post());
    QCOMPARE(types.rowCount(), before + 1);  // still there for correction
    // Correcting the kept row and posting again succeeds without re-entering the row.
    types.setValue(row, QStringLiteral("jz_id"), 55);
    types.post();
    QCOMPARE(scalar(QStringLiteral("select jz_type from lib_jiezhilx where jz_id = 55")).toString(),
             QStringLiteral("重复"));
}

void TestDatabase::backupStatementWritesAFile() {
    // SQLite copies the database with VACUUM INTO, PostgreSQL through pg_dump.
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    execSql({QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (1, '备份')")});
    const QString target = world_->dir() + QStringLiteral("/Media_3.dat");
    // The target goes in the disk= literal, with WITH FORMAT,INIT as part of the accepted
    // statement.
    execSql({QStringLiteral("backup database Media to disk='%1' WITH FORMAT,INIT").arg(target)});
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray magic = file.read(16);
    // The first bytes identify the format: the SQLite file header, or the header of a pg_dump
    // custom-format archive.
    QVERIFY2(magic.startsWith(backend == Backend::Sqlite ? "SQLite format 3" : "PGDMP"),
             magic.constData());
    file.close();
    // A week later the backup of the same weekday replaces the file, as the
    // server's INIT does.
    execSql({QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (2, '一周后')")});
    execSql({QStringLiteral("backup database Media to disk='%1' WITH FORMAT,INIT").arg(target)});
    // The second backup replaces the first and leaves no work file behind.
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    if (backend == Backend::Sqlite) {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        copy.setDatabaseName(target);
        QVERIFY(copy.open());
        QSqlQuery rows(copy);
        QVERIFY(rows.exec(QStringLiteral("select count(*) from lib_bianma")) && rows.next());
        // Two rows prove the file holds the second backup, not the first.
        QCOMPARE(rows.value(0).toInt(), 2);
        rows.finish();
        copy.close();
        // copy is emptied before removeDatabase so that no handle to the connection remains.
        copy = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    }
}

// The operator reads a refused duplicate in Chinese, with the server's words.
void TestDatabase::duplicateKeyReadsAsSuch() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    try {
        // jz_id 1 already exists among the seeded rows.
        execSql({QStringLiteral("insert into lib_jiezhilx (jz_id, jz_type) values (1, '重复')")});
        QFAIL("the duplicate was accepted");
    } catch (const DbError& e) {
        // classifyDbFailure works from the server's text and native code, and the operator's text
        // begins with a fixed Chinese prefix.
        QCOMPARE(classifyDbFailure(e.text(), e.nativeCode()), DbFailure::DuplicateKey);
        QVERIFY(dbFailureText(e.text(), e.nativeCode()).startsWith(QStringLiteral("数据重复")));
    }
}

void TestDatabase::failedBackupKeepsThePreviousOne_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("failure");
    // These rows carry their own backend column, and each kind of failure is tried on both
    // backends.
    for (const char* backend : {"sqlite", "postgres"}) {
        // VACUUM INTO or pg_dump cannot write the new copy.
        QTest::addRow("%s: copy cannot be written", backend) << QString(backend) << "write";
        // The finished copy cannot take the old backup's place.
        QTest::addRow("%s: old backup cannot be replaced", backend)
            << QString(backend) << "replace";
    }
}

void TestDatabase::failedBackupKeepsThePreviousOne() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(QString, failure);
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    const QString target = world_->dir() + QStringLiteral("/Media_3.dat");
    const QString partial = target + QStringLiteral(".part");
    QString kept;  // the previous backup, which must stay as it was
    if (failure == QLatin1String("write")) {
        kept = target;
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last week's backup");
        old.close();
        // A non-empty folder stands where the work file would go, so the new copy cannot be
        // written.
        QVERIFY(QDir().mkpath(partial + QStringLiteral("/in-the-way")));
    } else {
        // A folder of that name cannot be replaced by a file.
        kept = target + QStringLiteral("/last-week");
        // The target itself is a folder holding last-week.
        QVERIFY(QDir().mkpath(kept));
    }
    try {
        execSql(
            {QStringLiteral("backup database Media to disk='%1' WITH FORMAT,INIT").arg(target)});
        QFAIL("the backup reported success");
    } catch (const DbError& e) {
        // Any non-blank message is accepted; only the failure itself matters here.
        QVERIFY(!e.text().trimmed().isEmpty());
    }
    if (failure == QLatin1String("write")) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("last week's backup"));
    } else {
        QVERIFY(QFileInfo(kept).isDir());
        // No work file may be left beside the target either.
        QVERIFY(!QFile::exists(partial));
    }
}

void TestDatabase::transactionRollsBack() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    try {
        // Transaction rolls back when it is destroyed without commit, here as the exception leaves
        // the try block.
        Transaction t;
        execSql({QStringLiteral("insert into lib_jiemu (jm_code, jm_title) values (7, 'a')")});
        execSql({QStringLiteral("insert into no_such_table values (1)")});
        t.commit();
    } catch (const DbError&) {
    }
    // The first insert succeeded on its own, so zero rows proves that it was undone.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 0);
}

void TestDatabase::counterHandsOutInOrder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    // Trace: codes 1 and 2 are handed out and the counter row reads 3. A block of 5 then starts at
    // 3 and covers 3 to 7, so the next single code is 8.
    QCOMPARE(GetMaxBianMaID(), 1);
    QCOMPARE(GetMaxBianMaID(), 2);
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(), 3);
    // A block: its first code, and the counter past its last.
    QCOMPARE(allocateCodeBlock(5), 3);
    QCOMPARE(GetMaxBianMaID(), 8);
    // A block of zero codes is refused with std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, allocateCodeBlock(0));
}

void TestDatabase::counterBehindCodesInUse_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QVariant>("counter");  // null: no counter row
    QTest::addColumn<int>("highest");
    QTest::addColumn<int>("expected");
    for (const char* backend : {"sqlite", "postgres"}) {
        const QString b = QLatin1String(backend);
        // When the counter is behind, it is raised to one past the highest code in lib_bianma;
        // when ahead, it is kept; when its row is missing, the row is recreated. So counter 1 with
        // codes 3, 49, 50 gives 51, counter 60 gives 60, and no row with codes 3, 6, 7 gives 8.
        QTest::addRow("%s: restored items above the counter", backend)
            << b << QVariant(1) << 50 << 51;
        QTest::addRow("%s: counter on the highest code", backend) << b << QVariant(50) << 50 << 51;
        QTest::addRow("%s: counter ahead stays", backend) << b << QVariant(60) << 50 << 60;
        QTest::addRow("%s: no counter row", backend) << b << QVariant() << 7 << 8;
    }
}

void TestDatabase::counterBehindCodesInUse() {
    const Backend backend = LANYI_BACKEND();
    QFETCH(QVariant, counter);
    QFETCH(int, highest);
    QFETCH(int, expected);
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    // Codes 3, highest - 1 and highest are written directly, bypassing the counter.
    for (const int code : {3, highest - 1, highest})
        execDirect(
            QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (%1, 'x')").arg(code));
    if (counter.isNull())
        execDirect(QStringLiteral("delete from lib_bianmaid"));
    else
        execDirect(QStringLiteral("update lib_bianmaid set id_id = %1").arg(counter.toInt()));
    QCOMPARE(GetMaxBianMaID(), expected);
    QCOMPARE(GetMaxBianMaID(), expected + 1);
    // Exactly one counter row exists afterwards, two past the first code handed out.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_bianmaid")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(), expected + 2);
}

void TestDatabase::counterHeldByAnotherConnection() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    const QSqlDatabase ours = TLibDM::LibDB();
    {
        // A second connection to the same database, standing for another workstation that holds
        // the counter.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(ours, QStringLiteral("other"));
        QVERIFY(other.open());
        QSqlQuery hold(other);
        if (backend == Backend::Sqlite) {
            // BEGIN IMMEDIATE takes SQLite's write lock at once. On PostgreSQL, the counter table
            // is locked in ACCESS EXCLUSIVE mode inside a transaction.
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        } else {
            QVERIFY(other.transaction());
            QVERIFY(hold.exec(QStringLiteral("LOCK TABLE lib_bianmaid IN ACCESS EXCLUSIVE MODE")));
        }
        QElapsedTimer waited;
        waited.start();
        // The clock starts before the call, so the time the call spent waiting can be measured.
        QVERIFY_THROWS_EXCEPTION(CounterLockedError, GetMaxBianMaID());
        // Refused only after the counter's wait, not at once and not for ever.
        QVERIFY2(waited.elapsed() >= kCounterWaitSeconds * 1000 - 100,
                 qPrintable(QString::number(waited.elapsed())));
        // The accepted window runs from 100 ms short of the counter's wait to 3000 ms past it.
        QVERIFY(waited.elapsed() < kCounterWaitSeconds * 1000 + 3000);
        // A second attempt is refused the same way while the lock is still held.
        QVERIFY_THROWS_EXCEPTION(CounterLockedError, GetMaxBianMaID());
        if (backend == Backend::Sqlite)
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        else
            QVERIFY(other.rollback());
        hold.finish();
        other.close();
    }
    // Removed after the block has destroyed other and hold.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // Released: the counter is free again and nothing was lost.
    QCOMPARE(GetMaxBianMaID(), 1);
}

// Workstations saving together hold the counter for moments; one of them
// waits for the other instead of refusing at once.
void TestDatabase::counterWaitsForABriefHolder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    const QStringList hold =
        backend == Backend::Sqlite
            ? QStringList{QStringLiteral("BEGIN IMMEDIATE")}
            : QStringList{QStringLiteral("BEGIN"),
                          QStringLiteral("LOCK TABLE lib_bianmaid IN ACCESS EXCLUSIVE MODE")};
    // HeldElsewhere is given the statements that hold the counter, and 400. The call below must
    // wait it out and get code 1, which leaves the counter at 2.
    HeldElsewhere other(hold, 400);
    QCOMPARE(GetMaxBianMaID(), 1);
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(), 2);
}

void TestDatabase::backslashesStayPlainOnAnyServerSetting() {
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    // A database whose administrator turned standard_conforming_strings off.
    const QString source = world_->dataSourceFor(Backend::Postgres);
    const QUrl url(source);
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "settings_admin");
        admin.setHostName(url.host());
        admin.setPort(url.port());
        admin.setDatabaseName(url.path().mid(1));
        admin.setUserName(url.userName());
        admin.setPassword(url.password());
        QVERIFY(admin.open());
        QSqlQuery alter(admin);
        // The setting is made on the database, so it reaches new connections, including the one
        // TLibDM opens below.
        QVERIFY(alter.exec(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off")
                               .arg(url.path().mid(1))));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("settings_admin"));
    world_->writeSettings(source, url.userName(), url.password());
    TLibDM dm;
    // If backslash escapes applied, \' would end the literal early and the drop would run. The
    // value stored unchanged shows that the quoting held.
    const QString hostile = QStringLiteral("\\'); drop table lib_canshub; --");
    execSql({QStringLiteral("insert into lib_jiemu (jm_code, jm_summaary) values (1, ") +
             sqlQuote(hostile) + QStringLiteral(")")});
    QCOMPARE(scalar(QStringLiteral("select jm_summaary from lib_jiemu")).toString(), hostile);
    // lib_canshub still exists and is still empty.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_canshub")).toInt(), 0);
    // The connection itself turns standard_conforming_strings back on for its session.
    QCOMPARE(scalar(QStringLiteral("show standard_conforming_strings")).toString(),
             QStringLiteral("on"));
}

void TestDatabase::titleSearchIndexOnServer() {
    LANYI_REQUIRE_SERVER(Backend::Postgres);
    world_->openDatabase(Backend::Postgres);
    // Both indexes named here must exist on a fresh schema.
    QCOMPARE(scalar(QStringLiteral("select count(*) from pg_indexes where indexname in "
                                   "('ix_lib_bianma_name_trgm', 'ix_lib_jiemu_title_trgm')"))
                 .toInt(),
             2);
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_name) values "
                       "(1, '红楼梦 第一部'), (2, '西游记'), (3, 'ABC红楼')"));
    // Turning off sequential scans pushes the planner toward an index for the LIKE below.
    execDirect(QStringLiteral("set enable_seqscan = off"));
    Query q;
    q.setSql(
        QStringLiteral("select bm_code from lib_bianma where bm_name like '%红楼%' "
                       "order by bm_code"));
    q.open();
    // '%红楼%' matches codes 1 and 3 but not 西游记.
    QCOMPARE(q.recordCount(), 2);
}

void TestDatabase::severalWorkstationsStartOnAnEmptyDatabase() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    const QString source = world_->dataSourceFor(backend);
    const QUrl url(source);
    // Only settings are written and the database is left empty, so all four workers start on it at
    // the same time.
    if (backend == Backend::Postgres)
        world_->writeSettings(source, url.userName(), url.password());
    else
        world_->writeSettings(source);
    const QString worker = qEnvironmentVariable("LANYI_COUNTER_WORKER");
    QVERIFY2(QFile::exists(worker), "counterworker not built");
    std::vector<std::unique_ptr<QProcess>> starting;
    for (int i = 0; i < 4; ++i) {
        starting.push_back(std::make_unique<QProcess>());
        // Each worker is given "1" and must print a single code.
        starting.back()->start(worker, {QStringLiteral("1")});
    }
    QList<int> codes;
    for (auto& p : starting) {
        // Each worker has 60 s to finish.
        QVERIFY(p->waitForFinished(60000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        codes << p->readAllStandardOutput().trimmed().toInt();
    }
    std::sort(codes.begin(), codes.end());
    // Four starts give exactly the codes 1 to 4, so no start reset the counter or repeated a code.
    QCOMPARE(codes, (QList<int>{1, 2, 3, 4}));
    // Opening afterwards checks that the database the workers left behind opens normally.
    world_->openDatabase(backend);
}

void TestDatabase::embeddedFilesAreTheOwnersOnly_data() {
    QTest::addColumn<QString>("source");  // "" for the built-in default
    QTest::addColumn<QString>("first");   // who finds the folder first
    QTest::addColumn<int>("before");      // rights of an existing folder, -1 for none
    QTest::addColumn<int>("after");
    // first says who reaches the folder first: TLibDM opening the database, or installLogging.
    QTest::newRow("default database, made by the database") << ""
                                                            << "database" << -1 << 0700;
    QTest::newRow("default database, made by the log") << ""
                                                       << "log" << -1 << 0700;
    QTest::newRow("default database, folder of an older version") << ""
                                                                  << "database" << 0755 << 0700;
    QTest::newRow("default database, log finds an older folder") << ""
                                                                 << "log" << 0755 << 0700;
    QTest::newRow("file in a new folder") << "/new/media/media.db"
                                          << "database" << -1 << 0700;
    // A folder an administrator chose keeps the rights given to it.
    QTest::newRow("file in a folder of the administrator's") << "/shared/media.db"
                                                             << "database" << 0775 << 0775;
}

void TestDatabase::embeddedFilesAreTheOwnersOnly() {
    QFETCH(QString, source);
    QFETCH(QString, first);
    QFETCH(int, before);
    QFETCH(int, after);
    // An empty source means the built-in default path. Otherwise the path is placed under the test
    // world's folder and stored as a sqlite: data source.
    const QString file = source.isEmpty() ? embeddedDatabasePath() : world_->dir() + source;
    const QString folder = QFileInfo(file).absolutePath();
    if (!source.isEmpty()) world_->writeSettings(QStringLiteral("sqlite:") + file);
    if (before >= 0) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(before)) == 0);
    }
    // With "log", installLogging reaches the folder before TLibDM does.
    if (first == QLatin1String("log")) installLogging(folder);
    {
        TLibDM dm;
        execSql({QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (1, '甲')")});
        QCOMPARE(fileMode(folder), after);
        QCOMPARE(fileMode(file), 0600);
        // The write-ahead log file that the insert creates must be owner-only too.
        QCOMPARE(fileMode(file + QStringLiteral("-wal")), 0600);
        if (source.isEmpty()) {
            // The backup folder the parameters propose is there from the start.
            QCOMPARE(defaultBackupFolder(), folder + QStringLiteral("/backup/"));
            QCOMPARE(fileMode(defaultBackupFolder()), 0700);
        }
    }
    if (first == QLatin1String("log")) {
        removeLogging();
        QFile log(folder + QStringLiteral("/lanyi-media.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log mentions narrowing exactly when the folder existed beforehand; in the log rows,
        // such a folder is 0755.
        QCOMPARE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("narrowed")),
                 before >= 0);
    }
}

void TestDatabase::counterUnderSeveralProcesses() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world_->openDatabase(backend);
    const QString worker = qEnvironmentVariable("LANYI_COUNTER_WORKER");
    QVERIFY2(QFile::exists(worker), "counterworker not built");
    // 4 processes × 60 codes each make 240 codes in all.
    constexpr int processes = 4;
    constexpr int each = 60;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < processes; ++i) {
        // Odd-numbered processes take blocks of 3 and even ones take single codes; 60 is a
        // multiple of 3.
        auto p = std::make_unique<QProcess>();
        // Half of them take blocks of codes, as an import does.
        p->start(worker,
                 {QString::number(each), i % 2 ? QStringLiteral("3") : QStringLiteral("1")});
        running.push_back(std::move(p));
    }
    QList<int> codes;
    int locked = 0;
    for (auto& p : running) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty()) codes << line.toInt();
        // The last space-separated word on a worker's stderr is its count of retried lock
        // refusals.
        locked += p->readAllStandardError().split(' ').last().trimmed().toInt();
    }
    QCOMPARE(codes.size(), processes * each);
    const QSet<int> distinct(codes.cbegin(), codes.cend());
    QCOMPARE(distinct.size(), codes.size());  // every code handed out once
    // All 240 codes are distinct, the largest is 240, and the counter stands next at 241.
    QCOMPARE(*std::max_element(codes.cbegin(), codes.cend()), processes * each);  // none lost
    QCOMPARE(scalar(QStringLiteral("select id_id from lib_bianmaid")).toInt(),
             processes * each + 1);
    // Refusals are only reported; retried ones still end in success.
    qInfo("lock refusals met and retried: %d", locked);
}

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
