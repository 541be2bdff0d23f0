/*
 * Implements the test fixtures. TestWorld points the settings and data locations into its
 * temporary folder, resets process-wide state and opens TLibDM from the settings it writes. Server
 * databases are created and dropped through one cached admin connection. The SQL helpers abort the
 * run on any failed statement. The remaining classes scope an operating-system or database
 * condition to an object's life: a tmpfs in a private mount namespace, a lowered file-size limit,
 * a trigger that refuses rows, or a transaction held open by another thread.
 */
#include "testsupport.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "core/clock.h"
#include "core/digitcodec.h"
#include "core/globals.h"
#include "core/modal.h"
#include "core/settingsstore.h"
#include "data/libdm.h"
#include "data/passwords.h"

// The request is recorded before it is answered. Scripted answers are used first in, first out,
// and once they run out every box gets its default button.
QMessageBox::StandardButton ScriptedMessages::show(const MessageRequest& request) {
    shown << request;
    if (!answers.isEmpty()) return answers.takeFirst();
    return request.defaultButton;
}

QStringList ScriptedMessages::texts() const {
    QStringList all;
    for (const auto& m : shown) all << m.text;
    return all;
}

// The environment is pointed at the temporary folder first; then globals, clock, message sink and
// handlers are reset.
TestWorld::TestWorld() {
    qputenv("LANYI_SETTINGS", settingsPath().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (dir() + QStringLiteral("/data")).toLocal8Bit());
    resetGlobals();
    Clock::unpin();
    Messages::install(&messages_);
    Modal::setHandler({});
    FileDialogs::setSaveHandler({});
}

// The database is closed while the scripted messages are still installed; only after that is the
// process-wide state undone.
TestWorld::~TestWorld() {
    closeDatabase();
    Messages::install(nullptr);
    Modal::setHandler({});
    FileDialogs::setSaveHandler({});
    Clock::unpin();
    resetGlobals();
}

QString TestWorld::settingsPath() const {
    return dir() + QStringLiteral("/settings.ini");
}

void TestWorld::writeSettings(const QString& odbcName, const QString& user,
                              const QString& password) {
    SettingsStore().write({{QStringLiteral("ODBCNAME"), odbcName},
                           {QStringLiteral("USERNAME"), EncodeDigits(user)},
                           {QStringLiteral("PASSWORD"), EncodeDigits(password)}});
}

// On Postgres the first call creates a database and remembers its name. Later calls reuse it,
// swapping the name into the path of LANYI_TEST_PG's URI.
QString TestWorld::dataSourceFor(Backend backend) {
    if (backend == Backend::Sqlite)
        return QStringLiteral("sqlite:") + dir() + QStringLiteral("/media.db");
    if (pgDatabase_.isEmpty()) return createServerDatabase(&pgDatabase_);
    QUrl url(testServerUri());
    url.setPath(QLatin1Char('/') + pgDatabase_);
    return url.toString();
}

// Closing first drops any earlier server database, so each call on Postgres starts empty. The
// settings are written before TLibDM is made, since they name the source it connects to. Postgres
// also stores the server URI's user and password.
TLibDM& TestWorld::openDatabase(Backend backend) {
    closeDatabase();
    const QUrl server(testServerUri());
    const QString source = dataSourceFor(backend);
    if (backend == Backend::Postgres)
        writeSettings(source, server.userName(), server.password());
    else
        writeSettings(source);
    dm_ = std::make_unique<TLibDM>();
    return *dm_;
}

// Neither the settings nor pgDatabase_ change here, so the new TLibDM reaches the same database.
TLibDM& TestWorld::reopenDatabase(const std::function<void(const QString&)>& notice) {
    dm_.reset();
    dm_ = std::make_unique<TLibDM>(std::function<void()>(), nullptr, notice);
    return *dm_;
}

// The program's connection is released before DROP DATABASE; a server database is dropped only if
// this world created one.
void TestWorld::closeDatabase() {
    dm_.reset();
    if (!pgDatabase_.isEmpty()) {
        dropServerDatabase(pgDatabase_);
        pgDatabase_.clear();
    }
}

QString testServerUri() {
    return qEnvironmentVariable("LANYI_TEST_PG");
}

namespace {
// Made once per process under a fixed connection name and reused after that. The URI path minus
// its slash names the database, and the port defaults to 5432.
QSqlDatabase adminConnection() {
    const QString name = QStringLiteral("lanyi_test_admin");
    if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name);
    const QUrl url(testServerUri());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(url.userName());
    db.setPassword(url.password());
    if (!db.open()) qFatal("cannot reach the test server: %s", qPrintable(db.lastError().text()));
    return db;
}
}  // namespace

// The name joins the process id with a random number below 1000000, for example lanyi_t_4242_17.
// template0 is used so that UTF8 can be set as the encoding.
QString createServerDatabase(QString* name) {
    *name = QStringLiteral("lanyi_t_%1_%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate() % 1000000);
    QSqlQuery q(adminConnection());
    if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(*name)))
        qFatal("cannot create a test database: %s", qPrintable(q.lastError().text()));
    QUrl url(testServerUri());
    url.setPath(QLatin1Char('/') + *name);
    return url.toString();
}

// The result is not checked, and IF EXISTS makes a second drop harmless. FORCE ends other sessions
// still on that database.
void dropServerDatabase(const QString& name) {
    QSqlQuery q(adminConnection());
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

void addBackendRows() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// Aborts the run when the statement fails; a query with no rows gives an invalid QVariant.
QVariant scalar(const QString& sql) {
    QSqlQuery q(TLibDM::LibDB());
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

void execDirect(const QString& sql) {
    QSqlQuery q(TLibDM::LibDB());
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// The operator's name is set to its code. Each right becomes its own lib_right row, so {1000} adds
// ('op', 1000).
void addOperator(const QString& code, const QString& password, const QList<int>& rights,
                 bool enabled) {
    QSqlQuery q(TLibDM::LibDB());
    q.prepare(QStringLiteral(
        "insert into lib_user (us_code, us_pass, us_name, us_sign) values (?, ?, ?, ?)"));
    q.addBindValue(code);
    // A hash takes a noticeable moment by design: one per password and test run.
    static QHash<QString, QString> hashes;
    // The cache is static, so each distinct password is hashed once per process, across tests.
    if (!hashes.contains(password)) hashes.insert(password, Passwords::hash(password));
    q.addBindValue(hashes.value(password));
    q.addBindValue(code);
    q.addBindValue(enabled ? QStringLiteral("1") : QStringLiteral("0"));
    if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
    for (const int right : rights)
        execDirect(QStringLiteral("insert into lib_right (rg_code, rg_menucode) values ('%1', %2)")
                       .arg(code)
                       .arg(right));
}

// The owner-only rights are set before anything is written. A newline follows the password, and
// any failure aborts the run.
QString writePasswordFile(const QString& path, const QString& password) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qFatal("%s: %s", qPrintable(path), qPrintable(file.errorString()));
    file.write(password.toUtf8() + "\n");
    return path;
}

// Each key goes to whatever has the focus at that moment, or to the screen itself. The failure
// texts are in parentheses so they cannot be mistaken for an object name. Nothing focused gives an
// empty string.
QString focusAfterKeys(QWidget& screen, const QString& from, const QList<int>& keys) {
    if (!screen.isVisible()) {
        screen.show();
        if (!QTest::qWaitForWindowActive(&screen)) return QStringLiteral("(screen not active)");
    }
    auto* start = screen.findChild<QWidget*>(from);
    if (!start) return QStringLiteral("(no control %1)").arg(from);
    start->setFocus(Qt::OtherFocusReason);
    for (const int key : keys) {
        QWidget* focus = screen.focusWidget() ? screen.focusWidget() : &screen;
        QTest::keyClick(focus, Qt::Key(key));
    }
    // Focus changes the last key queued are handled before the focus is read.
    QCoreApplication::processEvents();
    const QWidget* focus = screen.focusWidget();
    return focus ? focus->objectName() : QString();
}

// The trigger is named refuse_<table>_<event>, for example refuse_lib_user_INSERT. On Postgres
// every trigger shares one refuse_row function, which is recreated each time.
RefusingTrigger::RefusingTrigger(Backend backend, const QString& table, const QString& event)
    : backend_(backend), name_(QStringLiteral("refuse_%1_%2").arg(table, event)), table_(table) {
    if (backend == Backend::Sqlite) {
        execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN "
                                  "SELECT RAISE(ABORT, 'refused by trigger'); END")
                       .arg(name_, event, table));
    } else {
        execDirect(
            QStringLiteral("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN "
                           "RAISE EXCEPTION 'refused by trigger'; END $$ LANGUAGE plpgsql"));
        execDirect(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW "
                                  "EXECUTE FUNCTION refuse_row()")
                       .arg(name_, event, table));
    }
}

// drop() clears the name, so a dropped trigger is not dropped twice; nothing is attempted once the
// database is closed.
RefusingTrigger::~RefusingTrigger() {
    if (!name_.isEmpty() && TLibDM::isOpen()) drop();
}

void RefusingTrigger::drop() {
    execDirect(backend_ == Backend::Sqlite
                   ? QStringLiteral("DROP TRIGGER %1").arg(name_)
                   : QStringLiteral("DROP TRIGGER %1 ON %2").arg(name_, table_));
    name_.clear();
}

// The lambda runs once per process and its errno is cached, so later instances fail the same way
// without trying again. Making / private and recursive keeps new mounts from propagating out of
// the namespace.
SmallDisk::SmallDisk(const QString& folder, int kilobytes) : folder_(folder) {
    // Once per process: this thread's mounts become its own, and none of
    // them reaches the machine's.
    static const int unshared = [] {
        if (::unshare(CLONE_NEWNS) != 0) return errno;
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
        return 0;
    }();
    if (unshared != 0) {
        why_ = qt_error_string(unshared);
        return;
    }
    // The size comes from kilobytes, for example 64 gives "size=64k".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                       options.constData()) == 0;
    if (!mounted_) why_ = qt_error_string(errno);
}

// MNT_DETACH unmounts even while files in it are still open.
SmallDisk::~SmallDisk() {
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

// Only the soft limit is lowered and the hard limit is kept. SIGXFSZ is set to be ignored before
// the limit takes effect.
FileSizeLimit::FileSizeLimit(qint64 bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    softBefore_ = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The soft limit is restored first, then the earlier SIGXFSZ handler.
FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(softBefore_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signalBefore_);
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type,
// so a regular file 0100600 gives 0600.
int fileMode(const QString& path) {
    struct stat found {};
    if (::stat(QFile::encodeName(path).constData(), &found) != 0) return -1;
    return int(found.st_mode & 07777);
}

// Shared by the constructor and the worker thread through shared_ptr, so it outlives either one.
// holding is set once the statements ran, and released is set by release().
struct HeldElsewhere::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    QString failure;
};

// A static counter gives each instance its own connection name. Statements stop at the first
// failure, but holding is still set so the waiting constructor wakes and aborts with the failure.
// The inner scope destroys the connection's handles before removeDatabase, which Qt requires.
HeldElsewhere::HeldElsewhere(const QStringList& statements, int releaseAfterMs)
    : state_(std::make_shared<State>()) {
    static int made = 0;
    const QString name = QStringLiteral("held_elsewhere_%1").arg(++made);
    thread_ = std::thread([state = state_, statements, releaseAfterMs, name] {
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(kConnectionName), name);
            QString failure;
            if (!db.open()) failure = db.lastError().text();
            QSqlQuery q(db);
            for (const QString& sql : statements)
                if (failure.isEmpty() && !q.exec(sql))
                    failure = sql + QStringLiteral(": ") + q.lastError().text();
            std::unique_lock lock(state->mutex);
            state->holding = true;
            state->failure = failure;
            state->changed.notify_all();
            // The worker waits until release() or until releaseAfterMs passes, whichever comes
            // first. It then rolls back, which frees the locks.
            state->changed.wait_for(lock, std::chrono::milliseconds(releaseAfterMs),
                                    [&state] { return state->released; });
            lock.unlock();
            q.exec(QStringLiteral("ROLLBACK"));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->holding; });
    if (!state_->failure.isEmpty()) qFatal("held elsewhere: %s", qPrintable(state_->failure));
}

// Releasing before join keeps the destructor from waiting out the full releaseAfterMs.
HeldElsewhere::~HeldElsewhere() {
    release();
    thread_.join();
}

void HeldElsewhere::release() {
    const std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
}

// Takes the last folder under /usr/lib/postgresql in QDir's name order, or an empty string when
// there is none.
QString pgCtl() {
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return versions.isEmpty()
               ? QString()
               : QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(versions.last());
}

int runPgCtl(const QString& dataDir, const QStringList& arguments) {
    QStringList command{pgCtl(), QStringLiteral("-D"), dataDir};
    command << arguments;
    // As root, the command becomes runuser -u postgres -- pg_ctl -D dir ..., so pg_ctl runs as the
    // cluster's owner; otherwise pg_ctl runs directly.
    if (geteuid() == 0)
        command =
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
            command;
    QProcess p;
    p.start(geteuid() == 0 ? QStringLiteral("runuser") : command.takeFirst(), command);
    // Returns -1 when pg_ctl has not finished within 60 seconds.
    if (!p.waitForFinished(60000)) return -1;
    return p.exitCode();
}
