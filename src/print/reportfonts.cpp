#include "print/reportfonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextBoundaryFinder>
#include <memory>

namespace {

// Measuring happens at a fine resolution so that the widths hold on paper,
// on a PDF and on the screen alike (no hinting, see font()).
constexpr double kMeasureDpi = 1200.0;

const QImage& measureDevice() {
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = qRound(kMeasureDpi / 0.0254);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

const QFontMetricsF& metrics(const ReportFont& font) {
    static QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    const QString key = font.family + QLatin1Char('|') + QString::number(font.pointSize) +
                        (font.bold ? QLatin1String("|b") : QLatin1String("|"));
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(
            key, std::make_shared<QFontMetricsF>(ReportFonts::font(font), &measureDevice()));
    return **it;
}

double toMillimetres(double pixels) {
    return pixels * 25.4 / kMeasureDpi;
}

bool installed(const QString& family) {
    static const QStringList families = QFontDatabase::families();
    return families.contains(family, Qt::CaseInsensitive);
}

QString firstInstalled(const QStringList& candidates) {
    for (const QString& family : candidates)
        if (installed(family)) return family;
    return candidates.first();
}

// Positions where a text may be cut: the boundaries of its characters as a
// reader sees them.
QVector<int> characterBoundaries(const QString& text) {
    QVector<int> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) bounds << at;
    return bounds;
}

}  // namespace

QString ReportFonts::installedFamily(const QString& designed) {
    static QHash<QString, QString> mapped;
    auto it = mapped.constFind(designed);
    if (it != mapped.constEnd()) return *it;
    QString family = designed;
    if (designed == QStringLiteral("宋体") || designed == QStringLiteral("隶书"))
        family = firstInstalled(
            {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    else if (designed == QStringLiteral("黑体"))
        family = firstInstalled(
            {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
    else if (designed.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        family = firstInstalled({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    mapped.insert(designed, family);
    return family;
}

QFont ReportFonts::font(const ReportFont& font) {
    // Looking a font up is slow; a report uses a handful, many thousand times.
    static QHash<QString, QFont> cache;
    const QString key = font.family + QLatin1Char('|') + QString::number(font.pointSize) +
                        (font.bold ? QLatin1String("|b") : QLatin1String("|"));
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QFont f(installedFamily(font.family));
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    cache.insert(key, f);
    return f;
}

double ReportFonts::textWidth(const QString& text, const ReportFont& font) {
    return toMillimetres(metrics(font).horizontalAdvance(text));
}

double ReportFonts::lineHeight(const ReportFont& font) {
    return toMillimetres(metrics(font).height());
}

double ReportFonts::ascent(const ReportFont& font) {
    return toMillimetres(metrics(font).ascent());
}

double ReportFonts::descent(const ReportFont& font) {
    return toMillimetres(metrics(font).descent());
}

QString ReportFonts::fit(const QString& text, const ReportFont& font, double width) {
    if (text.isEmpty() || textWidth(text, font) <= width) return text;
    const QVector<int> bounds = characterBoundaries(text);
    // bounds[i] is the length of the start that holds i + 1 characters.
    int low = 0, high = int(bounds.size()) - 1, best = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (textWidth(text.left(bounds[middle]), font) <= width) {
            best = bounds[middle];
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return text.left(best);
}

QStringList ReportFonts::wrap(const QString& text, const ReportFont& font, double width) {
    QStringList lines;
    const QStringList paragraphs = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    // A line keeps its leading blanks: indentation is part of a memo's text.
    const auto trimmedEnd = [](const QString& line) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace()) --end;
        return line.left(end);
    };
    for (QString rest : paragraphs) {
        rest = trimmedEnd(rest);
        if (rest.isEmpty()) {
            lines << QString();
            continue;
        }
        while (!rest.isEmpty()) {
            QString line = fit(rest, font, width);
            if (line.isEmpty()) line = rest.left(characterBoundaries(rest).value(0, 1));
            if (line.size() < rest.size()) {
                const int blank = line.lastIndexOf(QLatin1Char(' '));
                if (blank > 0) line = line.left(blank);
            }
            lines << trimmedEnd(line);
            rest = rest.mid(line.size()).trimmed();
        }
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
