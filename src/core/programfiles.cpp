/*
 * Finds the program's own files in one of two fixed folders next to the executable. It returns the
 * first existing match, or else the path in the first folder.
 */
#include "core/programfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList programFileFolders(const QString& programFolder) {
    const QDir program(programFolder);
    // For a program in /opt/x/bin, this gives /opt/x/bin and then /opt/x/share/lanyi-media, tried
    // in that order.
    return {program.absolutePath(),
            QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../share/lanyi-media")))};
}

QString programFile(const QString& relative, const QString& programFolder) {
    const QStringList folders = programFileFolders(programFolder);
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(relative));
        if (file.exists()) return file.absoluteFilePath();
    }
    // When no folder holds the file, the path next to the program is returned even though it does
    // not exist.
    return QDir(folders.first()).filePath(relative);
}

QString programFile(const QString& relative) {
    return programFile(relative, QCoreApplication::applicationDirPath());
}
