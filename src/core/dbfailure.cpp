/*
 * Sorts database refusals into a few common kinds and words them for the operator. signs() holds,
 * for each kind, the native codes and the message fragments that identify it. classifyDbFailure
 * tries the codes first and the fragments second. dbFailureText turns the kind into a Chinese
 * explanation followed by the database's own text.
 */
#include "core/dbfailure.h"

#include <QStringList>

namespace {

// Each kind appears once in the list. The first sign whose code or words match decides the kind.
struct Sign {
    DbFailure failure;
    QStringList codes;  // SQLite result codes (primary and extended), PostgreSQL SQLSTATEs
    QStringList words;  // as the servers word it, for drivers that give no code
};

const QList<Sign>& signs() {
    // The order of the list matters only in the words pass. A text that contains fragments of two
    // kinds gets the kind that is listed first.
    static const QList<Sign> list{
        {DbFailure::DuplicateKey,
         {QStringLiteral("1555"), QStringLiteral("2067"), QStringLiteral("23505")},
         {QStringLiteral("UNIQUE constraint failed"), QStringLiteral("PRIMARY KEY constraint"),
          QStringLiteral("duplicate key"), QStringLiteral("Violation of PRIMARY KEY"),
          QStringLiteral("Violation of UNIQUE KEY")}},
        {DbFailure::Busy,
         {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("261"), QStringLiteral("262"),
          QStringLiteral("517"), QStringLiteral("55P03"), QStringLiteral("40P01"),
          QStringLiteral("40001")},
         {QStringLiteral("database is locked"), QStringLiteral("database table is locked"),
          QStringLiteral("could not obtain lock"), QStringLiteral("deadlock detected"),
          QStringLiteral("Lock request time out")}},
        {DbFailure::ConnectionLost,
         {QStringLiteral("08000"), QStringLiteral("08001"), QStringLiteral("08003"),
          QStringLiteral("08006"), QStringLiteral("57P01"), QStringLiteral("57P02"),
          QStringLiteral("57P03")},
         {QStringLiteral("server closed the connection"),
          QStringLiteral("no connection to the server"), QStringLiteral("terminating connection"),
          QStringLiteral("connection to server"), QStringLiteral("Communication link failure")}},
        {DbFailure::Permission,
         {QStringLiteral("3"), QStringLiteral("8"), QStringLiteral("23"), QStringLiteral("42501"),
          QStringLiteral("28000"), QStringLiteral("28P01")},
         {QStringLiteral("permission denied"), QStringLiteral("readonly database"),
          QStringLiteral("permission was denied")}},
    };
    return list;
}

QString explanation(DbFailure failure) {
    switch (failure) {
        case DbFailure::DuplicateKey:
            return QStringLiteral("数据重复：已有相同代码（关键字）的记录，未保存。");
        case DbFailure::Busy:
            return QStringLiteral("数据库正忙或被其他工作站锁定，请稍后再试。");
        case DbFailure::ConnectionLost:
            // The lost-connection explanation starts with kConnectionLost on purpose. When the
            // text comes back through dbFailureText, the test at its top sees that prefix and
            // leaves the text as it is.
            return QString::fromUtf8(kConnectionLost) +
                   QStringLiteral("请检查数据库服务器和网络后再试。");
        case DbFailure::Permission:
            return QStringLiteral("没有操作数据库的权限，请与系统管理员联系。");
        case DbFailure::Other:
            break;
    }
    // Other gets empty text, which tells dbFailureText to show the server's words alone.
    return QString();
}

}  // namespace

DbFailure classifyDbFailure(const QString& serverText, const QString& nativeCode) {
    const QString code = nativeCode.trimmed();
    // Codes are compared after trimming and must match exactly. Only when no code matches are the
    // words searched, case-insensitively, across all kinds.
    if (!code.isEmpty())
        for (const Sign& sign : signs())
            if (sign.codes.contains(code)) return sign.failure;
    for (const Sign& sign : signs())
        for (const QString& words : sign.words)
            if (serverText.contains(words, Qt::CaseInsensitive)) return sign.failure;
    return DbFailure::Other;
}

QString dbFailureText(const QString& serverText, const QString& nativeCode) {
    // A text that already begins with the lost-connection words has been explained once. Returning
    // it unchanged stops the explanation from being added a second time.
    if (serverText.startsWith(QString::fromUtf8(kConnectionLost))) return serverText;
    const QString known = explanation(classifyDbFailure(serverText, nativeCode));
    if (known.isEmpty()) return serverText;
    // The database's trimmed words follow on a new line, inside full-width brackets, so the
    // operator sees both the explanation and the raw reason.
    return known + QStringLiteral("\n（数据库信息：") + serverText.trimmed() + QStringLiteral("）");
}
