/*
 * Runs pdftotext -bbox on the file and reads its output with one pattern that matches either a
 * page start or a word with its box. Pages are therefore counted in the same pass as words.
 */
#include "support/pdfwords.h"

#include <QProcess>
#include <QRegularExpression>

QList<PdfWord> pdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<page|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    // Converts points to millimetres: 1 pt is 25.4/72 mm, so a coordinate of 72 becomes 25.4.
    constexpr double mm = 25.4 / 72;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page")) {
            ++page;
            continue;
        }
        words << PdfWord{
            page, m.captured(5),
            QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                   QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm))};
    }
    return words;
}
