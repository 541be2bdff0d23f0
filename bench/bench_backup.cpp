// Times a checked backup (written beside the target, read back, counted,
// renamed) and the check on its own, on the data source named by the first
// argument: bench_backup SOURCE FOLDER.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include "data/libdm.h"
#include "data/serverbackup.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 3) {
        out << "usage: bench_backup SOURCE FOLDER\n";
        return 2;
    }
    TLibDM dm(nullptr, QString::fromLocal8Bit(argv[1]));
    const QString target = QDir(QString::fromLocal8Bit(argv[2])).filePath("Media_1.dat");
    const auto kind = TLibDM::dialect().kind();

    QElapsedTimer timer;
    timer.start();
    const BackupCheck check = runBackupStatement(
        TLibDM::LibDB(), kind,
        QStringLiteral("backup database Media to disk='%1' WITH FORMAT,INIT").arg(target));
    const qint64 backupMs = timer.restart();
    const qint64 items =
        kind == Dialect::Kind::Postgres ? checkPostgresBackup(target) : checkSqliteBackup(target);
    const qint64 checkMs = timer.elapsed();
    out << check.items << " items, " << QFileInfo(target).size() / 1024
        << " KiB; backup with check " << backupMs << " ms, check alone " << checkMs << " ms ("
        << items << " items)\n";
    return 0;
}
