/*
 * Installs a Qt message handler that writes each log line to stderr and to a size-rotated file in
 * the program's data folder. Each message becomes one line with the time to the millisecond, a
 * level letter, the category and the text, with withoutSecrets applied first. One mutex covers the
 * stderr write and the file write. installLogging must run before file output starts, and
 * removeLogging puts back the handler that was there before and closes the file.
 */
#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

#include "core/ownerfolder.h"

// Each category's threshold is QtInfoMsg, so debug lines stay hidden unless logging rules turn
// them on.
Q_LOGGING_CATEGORY(lcDb, "lanyi.db", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStartup, "lanyi.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReport, "lanyi.report", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "lanyi.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAdmin, "lanyi.admin", QtInfoMsg)

namespace {

// An append-only log file that keeps at most keep older copies, named path.1 (newest) up to
// path.<keep>.
class RotatingLog {
public:
    RotatingLog(const QString& path, qint64 maxBytes, int keep)
        : file_(path), maxBytes_(maxBytes), keep_(keep) {}

    bool open() { return file_.open(QIODevice::Append | QIODevice::Text); }

    void write(const QByteArray& line) {
        // Rotates before a line that would push the file past maxBytes, so a line is never split
        // across files. With maxBytes 1048576 and a file at 1048500 bytes, a 100-byte line rotates
        // first. An empty file is never rotated, so one line longer than maxBytes still gets
        // written.
        if (file_.size() + line.size() > maxBytes_ && file_.size() > 0) rotate();
        file_.write(line);
        file_.flush();
    }

private:
    // With keep 3: .3 is removed, .2 becomes .3, .1 becomes .2, and the live file becomes .1. With
    // keep 0 the live file is simply deleted. A fresh file is then reopened under the same name.
    void rotate() {
        const QString path = file_.fileName();
        file_.close();
        QFile::remove(path + QStringLiteral(".%1").arg(keep_));
        for (int i = keep_ - 1; i >= 1; --i)
            QFile::rename(path + QStringLiteral(".%1").arg(i),
                          path + QStringLiteral(".%1").arg(i + 1));
        if (keep_ > 0)
            QFile::rename(path, path + QStringLiteral(".1"));
        else
            QFile::remove(path);
        open();
    }

    QFile file_;
    qint64 maxBytes_;
    int keep_;
};

// Guards logFile against messages from several threads and against installLogging or removeLogging
// swapping it during a write.
QMutex logMutex;
std::unique_ptr<RotatingLog> logFile;
// The handler that was active before the first install, restored by removeLogging.
QtMessageHandler handlerBefore = nullptr;
bool installed = false;

char levelLetter(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return 'D';
        case QtInfoMsg:
            return 'I';
        case QtWarningMsg:
            return 'W';
        case QtCriticalMsg:
            // Critical messages are written as 'E', for error.
            return 'E';
        case QtFatalMsg:
            return 'F';
    }
    return '?';
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString line =
        QStringLiteral("%1 %2 %3: %4\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                 QChar::fromLatin1(levelLetter(type)),
                 QLatin1String(context.category ? context.category : "default"),
                 withoutSecrets(message));
    const QByteArray bytes = line.toUtf8();
    // The lock covers both writes, so lines from different threads stay whole and in the same
    // order in stderr and in the file.
    QMutexLocker lock(&logMutex);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
    // Without a file, for example when the folder could not be written, messages still reach
    // stderr.
    if (logFile) logFile->write(bytes);
}

}  // namespace

bool installLogging(const QString& folder, qint64 maxBytes, int keep) {
    auto log = std::make_unique<RotatingLog>(QDir(folder).filePath(QLatin1String(kLogFileName)),
                                             maxBytes, keep);
    // The log usually makes the data folder, before the database does.
    const OwnerOnlyFolder dataFolder = makeOwnerOnlyFolder(folder, true);
    // The folder's rights are settled before the file is opened, so the file is only ever made
    // inside an owner-only folder.
    const bool opened = dataFolder.ready && log->open();
    {
        QMutexLocker lock(&logMutex);
        logFile = opened ? std::move(log) : nullptr;
    }
    // The previous handler is only captured on the first install. A repeat call would otherwise
    // record writeMessage itself and removeLogging could never get back to the original.
    if (!installed) handlerBefore = qInstallMessageHandler(writeMessage);
    installed = true;
    // These warnings are emitted after the handler is in place, so they also reach the new file.
    if (!dataFolder.logLine.isEmpty()) qCWarning(lcStartup).noquote() << dataFolder.logLine;
    if (!opened) qCWarning(lcStartup) << "log file cannot be written in" << folder;
    return opened;
}

// The handler is restored before the file is dropped. The reset happens under the lock, so a
// message being written cannot use a deleted file.
void removeLogging() {
    if (installed) qInstallMessageHandler(handlerBefore);
    installed = false;
    handlerBefore = nullptr;
    QMutexLocker lock(&logMutex);
    logFile.reset();
}

QString withoutSecrets(const QString& line) {
    struct Secret {
        QRegularExpression pattern;
        QString replacement;
    };
    static const Secret secrets[] = {
        // PASSWORD=..., pwd: ..., PGPASSWORD=... up to the next separator
        {QRegularExpression(QStringLiteral(R"(((?:password|passwd|pwd)\s*[=:]\s*)[^\s;&,'"]+)"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1***")},
        // user:password@ in a URI
        {QRegularExpression(QStringLiteral(R"((://[^/\s:@]*:)[^@\s/]*@)")),
         QStringLiteral("\\1***@")},
        // a stored password hash
        {QRegularExpression(QStringLiteral(R"(\$argon2[a-z]*\$[^\s'"]+)")), QStringLiteral("***")},
        // a value written to or compared with the password column
        {QRegularExpression(QStringLiteral(R"((us_pass\s*=\s*)'[^']*')"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1'***'")},
    };
    QString cleaned = line;
    // The patterns are applied in order, each one to the output of the previous.
    for (const Secret& secret : secrets) cleaned.replace(secret.pattern, secret.replacement);
    return cleaned;
}
