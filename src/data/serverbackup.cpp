/*
 * Carries out a backup statement for each supported server kind and checks what it wrote. For
 * SQLite and PostgreSQL, runBackupStatement writes into a staged work file beside the target,
 * checks it with checkSqliteBackup or checkPostgresBackup, compares the counted lib_bianma rows
 * with the live table and only then commits the file to the target name. A Transact-SQL server
 * runs the statement itself and checks it with restore verifyonly. PostgreSQL work goes through
 * runPgTool, which starts pg_dump or pg_restore with arguments from pgToolCall and the password in
 * the environment. Failures surface as DbError.
 */
#include "data/serverbackup.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <csignal>

#include "core/dberror.h"
#include "core/stagedfile.h"
#include "data/sqltext.h"

namespace {

// Turns the driver error of a failed exec or next into DbError; it never returns, so callers need
// no code after it.
[[noreturn]] void fail(const QSqlQuery& q) {
    throw DbError::from(q.lastError());
}

// A failed count query and an empty result both end in fail rather than a count of zero.
qint64 liveItemCount(const QSqlDatabase& db) {
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("select count(*) from lib_bianma")) || !count.next())
        fail(count);
    return count.value(0).toLongLong();
}

// A file whose count differs from the live table is refused. For example, 1200 in the file and
// 1201 live throws, so the caller never reaches its commit.
void compareWithLive(qint64 inBackup, const QSqlDatabase& db) {
    const qint64 live = liveItemCount(db);
    if (inBackup != live)
        throw DbError(
            QStringLiteral("备份文件中有影音资料 %1 条，数据库中有 %2 条").arg(inBackup).arg(live));
}

BackupCheck backupSqlite(const QSqlDatabase& db, const QString& target) {
    // VACUUM INTO fills the empty work file and keeps its rights.
    StagedFile staged(target, StagedFile::Access::OwnerOnly);
    QSqlQuery vacuum(db);
    // The statement is built in its Transact-SQL form with the quoted work path as target, then
    // handed to the SQLite dialect's rewrite.
    const QString statement = Dialect(Dialect::Kind::Sqlite)
                                  .rewrite(QStringLiteral("backup database Media to disk=") +
                                           sqlQuote(staged.workPath()));
    if (!vacuum.exec(statement)) fail(vacuum);
    // The check runs before commit, so a failed integrity check or a missing item table throws
    // while the target name still holds its old file.
    BackupCheck check{checkSqliteBackup(staged.workPath())};
    compareWithLive(check.items, db);
    // Commit comes only after both the check and the comparison have passed.
    staged.commit();
    return check;
}

BackupCheck backupPostgres(const QSqlDatabase& db, const QString& target) {
    StagedFile staged(target, StagedFile::Access::OwnerOnly);
    const PgToolCall call = pgToolCall(db);
    // The '--' keeps a database name that starts with a dash from being read as an option; -Fc
    // asks for pg_dump's custom format.
    runPgTool(QStringLiteral("pg_dump"),
              QStringList{QStringLiteral("-Fc"), QStringLiteral("-f"), staged.workPath()} +
                  call.connection + QStringList{QStringLiteral("--"), db.databaseName()},
              call.password);
    // The dump is read back with pg_restore and counted before it is trusted.
    BackupCheck check{checkPostgresBackup(staged.workPath())};
    compareWithLive(check.items, db);
    staged.commit();
    return check;
}

// A Transact-SQL server writes the file on its own disk; it reads it back itself.
BackupCheck backupTransactSql(const QSqlDatabase& db, const QString& tsql, const QString& target) {
    QSqlQuery backup(db);
    if (!backup.exec(tsql)) fail(backup);
    // finish releases the backup query before the next statement on the same connection.
    backup.finish();
    QSqlQuery verify(db);
    // The server reads the file at the target path on its own disk; nothing is counted, so the
    // result keeps items at -1.
    if (!verify.exec(QStringLiteral("restore verifyonly from disk=") + sqlQuote(target)))
        fail(verify);
    return BackupCheck{};
}

}  // namespace

BackupCheck runBackupStatement(const QSqlDatabase& db, Dialect::Kind kind, const QString& tsql) {
    // A statement that names no disk target is refused before anything is written.
    const auto target = Dialect::backupTarget(tsql);
    if (!target) throw DbError(QStringLiteral("不是备份语句"));
    // Only file errors from staging are converted here; DbErrors from the checks pass through
    // unchanged, and the Transact-SQL path runs after the switch, outside this try.
    try {
        switch (kind) {
            case Dialect::Kind::Sqlite:
                return backupSqlite(db, *target);
            case Dialect::Kind::Postgres:
                return backupPostgres(db, *target);
            case Dialect::Kind::TransactSql:
                break;
        }
    } catch (const FileError& e) {
        // The statement failed, as a server's own backup would.
        throw DbError(e.text());
    }
    return backupTransactSql(db, tsql, *target);
}

qint64 checkSqliteBackup(const QString& file) {
    if (!QFile::exists(file)) throw DbError(QStringLiteral("备份文件“%1”不存在").arg(file));
    const QString name = QStringLiteral("backupcheck-") + QUuid::createUuid().toString();
    qint64 items = -1;
    QString problem;
    {
        // copy and q live in an inner block, so no handle on the named connection is alive when
        // removeDatabase runs below.
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Immutable: reading it leaves nothing beside the file and takes no lock.
        QUrl uri = QUrl::fromLocalFile(file);
        uri.setQuery(QStringLiteral("immutable=1"));
        copy.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        // QSQLITE_OPEN_URI makes the driver read the name as a URI, so the immutable query is
        // honoured rather than taken as part of the file name.
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!copy.open()) {
            problem = DbError::from(copy.lastError()).text();
        } else {
            QSqlQuery q(copy);
            // integrity_check returns the single row "ok" when it passes; otherwise its first row
            // becomes the problem text.
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
                problem = DbError::from(q.lastError()).text();
            else if (q.value(0).toString() != QLatin1String("ok"))
                problem = q.value(0).toString();
            else if (!q.exec(QStringLiteral("select count(*) from lib_bianma")) || !q.next())
                problem = QStringLiteral("文件中没有影音资料表");
            else
                items = q.value(0).toLongLong();
            q.finish();
            copy.close();
        }
    }
    // This runs on every path, including a failed open, so no check leaves a connection name
    // registered.
    QSqlDatabase::removeDatabase(name);
    if (!problem.isEmpty())
        throw DbError(QStringLiteral("备份文件“%1”已损坏：%2").arg(file, problem));
    return items;
}

// Reads the dump twice with pg_restore: first its table of contents, then the whole script as
// text.
qint64 checkPostgresBackup(const QString& file) {
    if (!QFile::exists(file)) throw DbError(QStringLiteral("备份文件“%1”不存在").arg(file));
    const auto broken = [&file](const QString& why) {
        return DbError(QStringLiteral("备份文件“%1”已损坏：%2").arg(file, why));
    };
    try {
        const QByteArray contents = runPgTool(
            QStringLiteral("pg_restore"), {QStringLiteral("--list"), QStringLiteral("--"), file});
        if (!contents.contains(" TABLE DATA ") || !contents.contains(" lib_bianma "))
            throw broken(QStringLiteral("文件中没有影音资料表"));
        // Every table's data is read, so a file cut short anywhere fails; the
        // item table's rows stand one a line between its COPY line and "\.".
        qint64 items = 0;
        // inItems is true between the item table's COPY line and its "\." line. itemsEnded stops a
        // later COPY line from starting the count again.
        bool inItems = false;
        bool itemsEnded = false;
        runPgTool(QStringLiteral("pg_restore"),
                  {QStringLiteral("-f"), QStringLiteral("-"), QStringLiteral("--"), file},
                  QString(), [&](const QByteArray& line) {
                      // For example, a COPY line for lib_bianma followed by two data lines and
                      // "\." gives items = 2.
                      if (inItems) {
                          if (line == "\\.") {
                              inItems = false;
                              itemsEnded = true;
                          } else {
                              ++items;
                          }
                      } else if (!itemsEnded && line.startsWith("COPY ") &&
                                 line.contains("lib_bianma ")) {
                          inItems = true;
                      }
                  });
        // A script with no "\." after the item rows, or with no COPY line for lib_bianma, is
        // refused as incomplete.
        if (!itemsEnded) throw broken(QStringLiteral("影音资料表的数据不完整"));
        return items;
    } catch (const DbError& e) {
        // Messages from broken and from the existence check begin with the same prefix, so they
        // are rethrown as they are. Anything else, such as pg_restore's own error text, is wrapped
        // as a damaged file.
        if (e.text().startsWith(QStringLiteral("备份文件"))) throw;
        throw broken(e.text());
    }
}

PgToolCall pgToolCall(const QSqlDatabase& db) {
    PgToolCall call;
    if (!db.hostName().isEmpty()) call.connection << QStringLiteral("-h") << db.hostName();
    // A connection with no port set (port() ≤ 0) uses 5432. Host and user are left out when empty,
    // so the tools use their own defaults.
    call.connection << QStringLiteral("-p") << QString::number(db.port() > 0 ? db.port() : 5432);
    if (!db.userName().isEmpty()) call.connection << QStringLiteral("-U") << db.userName();
    // -w tells the tools never to prompt for a password, so a missing one fails instead of waiting
    // for input.
    call.connection << QStringLiteral("-w");
    call.password = db.password();
    return call;
}

QByteArray runPgTool(const QString& program, const QStringList& args, const QString& password,
                     const std::function<void(const QByteArray&)>& onLine) {
    QProcess tool;
    // The program ends with this one: a killed restore or backup leaves no
    // client still working on the server or the file.
    const pid_t parent = ::getpid();
    // Runs in the child before the program starts. The getppid check catches a parent that was
    // already gone before prctl took effect, and the child then exits at once.
    tool.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the program through its environment, never its command line.
    if (!password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), password);
    tool.setProcessEnvironment(env);
    tool.start(program, args);
    QByteArray output;
    if (onLine) {
        // Long output is read line by line as it comes, not held.
        tool.setReadChannel(QProcess::StandardOutput);
        const auto readLines = [&tool, &onLine] {
            while (tool.canReadLine()) onLine(tool.readLine().chopped(1));
        };
        // Waits at most a second for output each round, so an exit without further output still
        // ends the loop.
        while (tool.state() != QProcess::NotRunning) {
            tool.waitForReadyRead(1000);
            readLines();
        }
        // After the exit, the remaining complete lines are delivered, then any final piece without
        // a newline, as it is.
        readLines();
        const QByteArray rest = tool.readAll();
        if (!rest.isEmpty()) onLine(rest);
    }
    // Waits with no limit. Only a failed start is reported here; crashes and exit codes are judged
    // below.
    if (!tool.waitForFinished(-1) && tool.error() == QProcess::FailedToStart)
        throw DbError(tool.errorString());
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        // The tool's own error text, trimmed, is preferred; Qt's error string is used only when
        // standard error is empty.
        const QString words = QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
        throw DbError(words.isEmpty() ? tool.errorString() : words);
    }
    // With a callback, stdout has already been consumed, so the result stays empty.
    if (!onLine) output = tool.readAllStandardOutput();
    return output;
}
