/*
 * Writes CSV rows into a StagedFile and turns its FileError failures into ImportError, so export
 * and import report them alike. The constructor writes any byte order mark before the first row.
 * Each row is quoted where needed, ended with CR LF, encoded by TextEncoding with a running count
 * of characters the encoding lacks, and written at once. commit() puts the staged file in place.
 * neutralised() and unneutralised() are the two directions of the formula guard and both rest on
 * formulaStart().
 */
#include "exchange/csvwriter.h"

#include "exchange/importerror.h"
#include "exchange/textencoding.h"

namespace {

// Whether text begins with = + - or @, perhaps after apostrophes.
bool formulaStart(QStringView text) {
    // Skips any run of leading apostrophes, so "''=1" is judged at its '='. A text made only of
    // apostrophes reaches the end and is no formula.
    qsizetype at = 0;
    while (at < text.size() && text[at] == QLatin1Char('\'')) ++at;
    return at < text.size() && QStringView(u"=+-@").contains(text[at]);
}

// The staged file's failures, as the import and export report them.
StagedFile staged(const QString& path) {
    try {
        return StagedFile(path);
    } catch (const FileError& e) {
        throw ImportError(e.text());
    }
}

void write(StagedFile& file, const QByteArray& bytes) {
    try {
        file.write(bytes);
    } catch (const FileError& e) {
        throw ImportError(e.text());
    }
}

}  // namespace

CsvWriter::CsvWriter(const QString& path, const QString& encoding, QChar separator, bool utf8Bom)
    : path_(path), encoding_(encoding), separator_(separator), file_(staged(path)) {
    const QByteArray bom = TextEncoding::byteOrderMark(encoding, utf8Bom);
    if (!bom.isEmpty()) write(file_, bom);
}

void CsvWriter::writeRow(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += separator_;
        const QString& field = fields[i];
        // Quotes are added only when needed, and each quote inside is doubled: a"b is written as
        // "a""b".
        if (field.contains(separator_) || field.contains(QLatin1Char('"')) ||
            field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
            QString quoted = field;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            line += field;
        }
    }
    line += QStringLiteral("\r\n");
    // Gets the count for this line alone; replaced_ adds up these counts over all rows.
    int replaced = 0;
    const QByteArray bytes = TextEncoding::encode(line, encoding_, &replaced);
    replaced_ += replaced;
    write(file_, bytes);
}

void CsvWriter::commit() {
    try {
        file_.commit();
    } catch (const FileError& e) {
        throw ImportError(e.text());
    }
}

QString neutralised(const QString& text) {
    return formulaStart(text) ? QLatin1Char('\'') + text : text;
}

// Only an apostrophe that stands before a formula start is removed. neutralised("'=1") gives
// "''=1", and this turns it back into "'=1", while "'abc" stays as it is.
QString unneutralised(const QString& text) {
    return text.startsWith(QLatin1Char('\'')) && formulaStart(QStringView(text).mid(1))
               ? text.mid(1)
               : text;
}
