#include "data/serverbackup.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <filesystem>

#include "core/dberror.h"
#include "data/dialect.h"
#include "data/sqltext.h"

void backupPostgres(const QSqlDatabase& db, const QString& target) {
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches pg_dump through its environment, never its command line.
    if (!db.password().isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), db.password());
    dump.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-Fc"), QStringLiteral("-f"), target};
    if (!db.hostName().isEmpty()) args << QStringLiteral("-h") << db.hostName();
    args << QStringLiteral("-p") << QString::number(db.port() > 0 ? db.port() : 5432);
    if (!db.userName().isEmpty()) args << QStringLiteral("-U") << db.userName();
    args << QStringLiteral("-w") << QStringLiteral("--") << db.databaseName();
    dump.start(QStringLiteral("pg_dump"), args);
    if (!dump.waitForFinished(-1) || dump.exitStatus() != QProcess::NormalExit ||
        dump.exitCode() != 0) {
        const QString words = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        throw DbError(words.isEmpty() ? dump.errorString() : words);
    }
}

void backupSqlite(const QSqlDatabase& db, const QString& target) {
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QSqlQuery vacuum(db);
    const QString statement =
        Dialect(Dialect::Kind::Sqlite)
            .rewrite(QStringLiteral("backup database Media to disk=") + sqlQuote(partial));
    if (!vacuum.exec(statement)) throw DbError::from(vacuum.lastError());
    std::error_code failed;
    std::filesystem::rename(partial.toStdU16String(), target.toStdU16String(), failed);
    if (failed) {
        QFile::remove(partial);
        throw DbError(QString::fromStdString(failed.message()));
    }
}
