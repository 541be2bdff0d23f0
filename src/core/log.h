#pragma once

#include <QLoggingCategory>
#include <QString>

// The program's log categories; QT_LOGGING_RULES turns their debug output on
// ("lanyi.db.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
Q_DECLARE_LOGGING_CATEGORY(lcReport)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcAdmin)

inline constexpr char kLogFileName[] = "lanyi-media.log";

// Sends every log message, with its time, level and category, to stderr and
// to lanyi-media.log in the given folder, which is made (or narrowed) for its
// owner only. The file is rotated when it passes
// maxBytes: the older files are kept as .log.1 ... .log.<keep>. A folder that
// cannot be written leaves stderr alone and returns false.
bool installLogging(const QString& folder, qint64 maxBytes = 1024 * 1024, int keep = 3);
// Back to the handler that was there before installLogging.
void removeLogging();

// The line as it may be written: passwords in "name=value" pairs and in URIs,
// stored password hashes and us_pass values replaced by "***".
QString withoutSecrets(const QString& line);
