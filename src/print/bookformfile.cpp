#include "print/bookformfile.h"

#include <QDir>
#include <QFileInfo>

#include "core/gbk.h"
#include "core/stagedfile.h"
#include "data/libdm.h"
#include "data/query.h"
#include "print/bookform.h"

ReportWritten BookFormFile::write(const QString& fileName, const SqlText& selection) try {
    // Written beside the target and renamed over it at the end, so that an
    // interrupted file never looks complete.
    StagedFile file(fileName);

    Query entries;
    // Read once from start to end. The server driver fetches a forward-only
    // result row by row and loses it when the programme statement runs on
    // the same connection, so there the result is fetched whole.
    entries.raw().setForwardOnly(TLibDM::dialect().kind() == Dialect::Kind::Sqlite);
    entries.setSql(selection);
    entries.open();
    Query programmes;
    programmes.prepare(BookForm::programmeStatement().text());

    ReportWritten written;
    QList<BookForm::Programme> list;
    for (; !entries.eof(); entries.next()) {
        const QSqlQuery& row = entries.raw();
        const BookForm::Entry entry =
            BookForm::readEntry([&row](const QString& column) { return row.value(column); });
        programmes.bind(0, entry.code);
        programmes.execPrepared();
        list.clear();
        while (programmes.raw().next()) list << BookForm::readProgramme(programmes.raw());
        int replaced = 0;
        file.write(Gbk::encode(BookForm::fileText(entry, list), &replaced));
        written.replaced += replaced;
        ++written.details;
    }
    entries.close();
    file.commit();
    return written;
} catch (const FileError& e) {
    throw ReportOutputError(e.text());
}

QString checkedFileName(const QString& chosen, const QString& defaultSuffix) {
    const QString name = chosen.trimmed();
    if (name.isEmpty() || name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/')))
        return QString();
    if (!defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
        return name + QLatin1Char('.') + defaultSuffix;
    return name;
}
