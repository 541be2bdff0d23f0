#include "exchange/csvwriter.h"

#include <QRegularExpression>

#include "exchange/importerror.h"
#include "exchange/textencoding.h"

namespace {

const QRegularExpression& formulaStart() {
    static const QRegularExpression start(QStringLiteral("^'*[=+\\-@]"));
    return start;
}

}  // namespace

CsvWriter::CsvWriter(const QString& path, const QString& encoding, QChar separator, bool utf8Bom)
    : path_(path), encoding_(encoding), separator_(separator), file_(path) {
    if (!file_.open(QIODevice::WriteOnly)) fail();
    const QByteArray bom = TextEncoding::byteOrderMark(encoding, utf8Bom);
    if (!bom.isEmpty() && file_.write(bom) != bom.size()) fail();
}

void CsvWriter::fail() {
    const QString reason = file_.errorString();
    file_.cancelWriting();
    throw ImportError(QStringLiteral("无法写入文件“%1”：%2").arg(path_, reason));
}

void CsvWriter::writeRow(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += separator_;
        const QString& field = fields[i];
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
    int replaced = 0;
    const QByteArray bytes = TextEncoding::encode(line, encoding_, &replaced);
    replaced_ += replaced;
    if (file_.write(bytes) != bytes.size()) fail();
}

void CsvWriter::commit() {
    if (!file_.commit())
        throw ImportError(QStringLiteral("无法写入文件“%1”：%2").arg(path_, file_.errorString()));
}

QString neutralised(const QString& text) {
    return formulaStart().match(text).hasMatch() ? QLatin1Char('\'') + text : text;
}

QString unneutralised(const QString& text) {
    return text.startsWith(QLatin1Char('\'')) && formulaStart().match(text.mid(1)).hasMatch()
               ? text.mid(1)
               : text;
}
