#include "data/restore.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "core/dberror.h"
#include "core/log.h"
#include "core/stagedfile.h"
#include "data/libdm.h"
#include "data/serverbackup.h"

namespace {

QString restoreSqlite(const QString& backupFile) {
    QSqlDatabase db = TLibDM::LibDB();
    const QString live = QFileInfo(db.databaseName()).absoluteFilePath();
    if (QFileInfo(backupFile).canonicalFilePath() == QFileInfo(live).canonicalFilePath())
        throw DbError(QStringLiteral("备份文件就是当前的数据库文件"));
    // The backup's copy stands ready beside the database, checked, before
    // anything changes: the copy is what goes in place.
    StagedFile staged(live, StagedFile::Access::OwnerOnly);
    staged.copyFrom(backupFile);
    const qint64 items = checkSqliteBackup(staged.workPath());

    // Everything written so far goes into the database file itself, and the
    // connection lets go of it.
    {
        QSqlQuery checkpoint(db);
        checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    db.close();
    // The write-ahead log outlives the last connection only while another
    // program has the database open: it would write into the wrong file.
    if (QFile::exists(live + QStringLiteral("-wal")))
        throw DbError(
            QStringLiteral("数据库“%1”正被其他程序使用，请先关闭所有使用它的程序").arg(live));

    // The previous database keeps its file under the kept name: the restored
    // one takes the live name in one rename, so the live name never lacks a
    // whole database.
    const QString kept = beforeRestoreName(live);
    StagedFile keptCopy(kept, StagedFile::Access::OwnerOnly);
    keptCopy.linkFrom(live);
    keptCopy.commit();
    staged.commit();
    return QStringLiteral(
               "restore: %1 (%2 items) restored into %3; the previous database is kept as %4")
        .arg(backupFile)
        .arg(items)
        .arg(live, kept);
}

QString restorePostgres(const QString& backupFile) {
    const QSqlDatabase db = TLibDM::LibDB();
    const qint64 items = checkPostgresBackup(backupFile);
    const PgToolCall call = pgToolCall(db);
    runPgTool(QStringLiteral("pg_restore"),
              QStringList{QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                          QStringLiteral("--single-transaction")} +
                  call.connection +
                  QStringList{QStringLiteral("--dbname=") + db.databaseName(), QStringLiteral("--"),
                              backupFile},
              call.password);
    return QStringLiteral("restore: %1 (%2 items) restored into database %3 on %4")
        .arg(backupFile)
        .arg(items)
        .arg(db.databaseName(),
             db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName());
}

}  // namespace

QString beforeRestoreName(const QString& databaseFile) {
    return databaseFile + QStringLiteral(".before-restore");
}

void clearInterruptedRestore(const QString& databaseFile) {
    for (const QString& target : {databaseFile, beforeRestoreName(databaseFile)})
        if (StagedFile::clearStale(target))
            qCWarning(lcDb).noquote() << "removed" << StagedFile::workPathOf(target)
                                      << "left by a restore that did not finish";
}

QString restoreDatabase(const QString& backupFile) {
    if (!QFileInfo(backupFile).isFile())
        throw DbError(QStringLiteral("备份文件“%1”不存在").arg(backupFile));
    try {
        switch (TLibDM::dialect().kind()) {
            case Dialect::Kind::Sqlite:
                if (TLibDM::LibDB().driverName() == QLatin1String("QSQLITE"))
                    return restoreSqlite(backupFile);
                break;
            case Dialect::Kind::Postgres:
                if (TLibDM::LibDB().driverName() == QLatin1String("QPSQL"))
                    return restorePostgres(backupFile);
                break;
            case Dialect::Kind::TransactSql:
                break;
        }
    } catch (const FileError& e) {
        throw DbError(e.text());
    }
    throw DbError(
        QStringLiteral("从命令行恢复只适用于内置数据库和 PostgreSQL 服务器；"
                       "请用数据库服务器自己的工具恢复"));
}
