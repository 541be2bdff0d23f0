/*
 * Makes or checks a folder so that only its owner can enter it. A missing folder is created with
 * 0700 rights from the start. An existing folder with group or other rights is narrowed when
 * narrowExisting is set, and a log line is returned describing what was done.
 */
#include "core/ownerfolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

OwnerOnlyFolder makeOwnerOnlyFolder(const QString& folder, bool narrowExisting) {
    OwnerOnlyFolder result;
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QByteArray name = QFile::encodeName(path);
    struct stat found {};
    // A failed stat is taken to mean the folder does not exist yet.
    if (::stat(name.constData(), &found) != 0) {
        // Missing parents are made by mkpath with its default rights; only the final folder gets
        // S_IRWXU.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Made with its rights, so it is never open to others for a moment.
        result.ready = ::mkdir(name.constData(), S_IRWXU) == 0 || QFileInfo(path).isDir();
        return result;
    }
    result.ready = S_ISDIR(found.st_mode);
    const mode_t others = found.st_mode & (S_IRWXG | S_IRWXO);
    // No log line is returned when the path is not a folder, when narrowing is off, or when the
    // folder is already owner-only.
    if (!result.ready || !narrowExisting || others == 0) return result;
    const mode_t before = found.st_mode & 07777;
    const QString rights = QString::number(before, 8).rightJustified(4, QLatin1Char('0'));
    // Only the group and other bits are cleared; owner and special bits stay. For example, 0755 is
    // reported as "0755" and becomes 0700.
    if (::chmod(name.constData(), before & ~(S_IRWXG | S_IRWXO)) == 0)
        result.logLine =
            QStringLiteral("folder %1 was open to other users (%2); narrowed to its owner")
                .arg(path, rights);
    else
        result.logLine =
            QStringLiteral("folder %1 is open to other users (%2) and cannot be narrowed: %3")
                .arg(path, rights, qt_error_string(errno));
    return result;
}
