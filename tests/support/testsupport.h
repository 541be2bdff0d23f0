#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <thread>

#include "core/messages.h"

class TLibDM;

// Records every message the program shows and gives the answers a test chose
// (in order); without a chosen answer a box takes its default button.
class ScriptedMessages : public MessageSink {
public:
    QMessageBox::StandardButton show(const MessageRequest& request) override;

    QList<MessageRequest> shown;
    QList<QMessageBox::StandardButton> answers;

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};

enum class Backend { Sqlite, Postgres };

// One test's world: a temporary folder holding its settings store and its
// per-user data folder, fresh process-wide values, scripted messages, no
// modal or file-dialog handler. Destroying it undoes all of that.
class TestWorld {
public:
    TestWorld();
    ~TestWorld();

    QString dir() const { return temp_.path(); }
    QString settingsPath() const;
    ScriptedMessages& messages() { return messages_; }

    // Writes settings values (USERNAME and PASSWORD are given plain and stored encoded).
    void writeSettings(const QString& odbcName, const QString& user = QString(),
                       const QString& password = QString());

    // Connects LibDB to a new, empty database with the schema: an embedded
    // file in the temporary folder, or a fresh database on the test server
    // named by LANYI_TEST_PG (the test is skipped without it).
    TLibDM& openDatabase(Backend backend = Backend::Sqlite);
    // Connects LibDB again to that database, as the program's next start
    // does, handing the start's notices to notice.
    TLibDM& reopenDatabase(const std::function<void(const QString&)>& notice = {});
    void closeDatabase();
    // The connection string the settings store names for this backend.
    QString dataSourceFor(Backend backend);

private:
    QTemporaryDir temp_;
    ScriptedMessages messages_;
    std::unique_ptr<TLibDM> dm_;
    QString pgDatabase_;
};

// The server tests' PostgreSQL, from LANYI_TEST_PG ("" when not set).
QString testServerUri();
// Creates an empty database on the test server and returns its URI.
QString createServerDatabase(QString* name);
void dropServerDatabase(const QString& name);

// The test server's own control program (pg_ctl), and running it on the
// cluster in dataDir as the cluster's owner; returns its exit code.
QString pgCtl();
int runPgCtl(const QString& dataDir, const QStringList& arguments);

// Adds the two rows "sqlite" and "postgres" of a data-driven test.
void addBackendRows();
// The backend of the current data row; skips a postgres row without a server.
#define LANYI_BACKEND()                                                                    \
    ([]() {                                                                                \
        QFETCH(QString, backend);                                                          \
        return backend == QLatin1String("postgres") ? Backend::Postgres : Backend::Sqlite; \
    }())
#define LANYI_REQUIRE_SERVER(b)                                                                  \
    do {                                                                                         \
        if ((b) == Backend::Postgres && testServerUri().isEmpty())                               \
            QSKIP(                                                                               \
                "LANYI_TEST_PG is not set: server tests need a PostgreSQL (scripts/test starts " \
                "one)");                                                                         \
    } while (0)

// A trigger that makes the database refuse every row of one statement kind
// ("INSERT", "UPDATE", "DELETE") on a table, with the words "refused by
// trigger", from its creation until drop() or the end of its scope.
class RefusingTrigger {
public:
    RefusingTrigger(Backend backend, const QString& table, const QString& event);
    ~RefusingTrigger();
    RefusingTrigger(const RefusingTrigger&) = delete;
    RefusingTrigger& operator=(const RefusingTrigger&) = delete;
    void drop();

private:
    Backend backend_;
    QString name_;
    QString table_;
};

// Another workstation holding rows or a table: a connection of its own to
// the database LibDB is on, in a thread of its own, runs the statements
// (which open a transaction and take the locks) and keeps the transaction
// open until released: by release(), by the end of its scope, or after
// releaseAfterMs. The constructor returns once the statements ran.
class HeldElsewhere {
public:
    HeldElsewhere(const QStringList& statements, int releaseAfterMs);
    ~HeldElsewhere();
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;
    void release();

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// Runs one SQL statement on LibDB directly and returns the first column of
// the first row (or an empty variant).
QVariant scalar(const QString& sql);
void execDirect(const QString& sql);

// Adds an operator account on LibDB with a hashed password and the rights
// (function codes); a disabled account has its usable flag "0".
void addOperator(const QString& code, const QString& password, const QList<int>& rights,
                 bool enabled = true);
// Writes the password into a file only its owner may read (as the command
// line's --password-file wants it) and returns its path.
QString writePasswordFile(const QString& path, const QString& password);

class QWidget;
// Shows the screen, puts the focus on its control named from, types the keys
// (each pressed and released where the focus is at that moment) and returns
// the name of the control that has the focus afterwards.
QString focusAfterKeys(QWidget& screen, const QString& from, const QList<int>& keys);

// A file system of a few kilobytes mounted on folder for the life of the
// object, so that writing into it fills the disk (ENOSPC). It is mounted in a
// mount namespace of this thread's own, so nothing outside the test sees it.
// Mounting needs the administrator's right (tests run as root in CI);
// mounted() says whether it could.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    QString why() const { return why_; }

private:
    QString folder_;
    bool mounted_ = false;
    QString why_;
};

// No file this process writes may grow past bytes (RLIMIT_FSIZE) for the life
// of the object; a write past it fails with EFBIG (SIGXFSZ is ignored
// meanwhile, which would end the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    qint64 softBefore_ = 0;
    void (*signalBefore_)(int) = nullptr;
};

// The rights of a file or folder (0600, 0700, ...), -1 when it is missing.
int fileMode(const QString& path);

// The main of a test whose code needs fonts and painting but no widgets: a
// QGuiApplication (offscreen under CTest), so that a widget slipping into
// that code fails the test instead of passing on the widgets' application.
#define LANYI_GUI_TEST_MAIN(TestObject)         \
    int main(int argc, char* argv[]) {          \
        QGuiApplication app(argc, argv);        \
        TestObject test;                        \
        QTEST_SET_MAIN_SOURCE_PATH              \
        return QTest::qExec(&test, argc, argv); \
    }
