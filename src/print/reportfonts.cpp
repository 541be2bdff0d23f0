#include "print/reportfonts.h"

#include <QBitArray>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextBoundaryFinder>
#include <memory>

#include "core/log.h"
#include "core/programfiles.h"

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

// The metrics of one font, and the widths of the texts measured in it: a
// report prints the same names, dates and figures on many lines. The
// widths kept are bounded, so that a long report does not grow with them.
struct Measures {
    explicit Measures(const QFont& font) : metrics(font, &measureDevice()) {}
    QFontMetricsF metrics;
    QHash<QString, double> widths;
    // Which characters were asked about, and which of them can be drawn.
    QBitArray asked{0x110000};
    QBitArray drawn{0x110000};
};
constexpr qsizetype kWidthsKept = 20000;

Measures& measures(const ReportFont& font) {
    // A report measures in a handful of fonts, mostly the one it measured
    // last: that one is found without making a key.
    static ReportFont lastFont{QString(), 0, false};
    static Measures* last = nullptr;
    if (last && font == lastFont) return *last;
    static QHash<QString, std::shared_ptr<Measures>> cache;
    const QString key = font.family + QLatin1Char('|') + QString::number(font.pointSize) +
                        (font.bold ? QLatin1String("|b") : QLatin1String("|"));
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<Measures>(ReportFonts::font(font)));
    lastFont = font;
    last = it->get();
    return **it;
}

const QFontMetricsF& metrics(const ReportFont& font) {
    return measures(font).metrics;
}

double toMillimetres(double pixels) {
    return pixels * 25.4 / kMeasureDpi;
}

// The report fonts derived from Noto CJK SC (scripts/derive-report-fonts):
// one character per glyph, so that a PDF gives back the text it shows.
const QStringList kDerivedFiles{
    QStringLiteral("LanyiSerifCJKsc-Regular.otf"), QStringLiteral("LanyiSerifCJKsc-Bold.otf"),
    QStringLiteral("LanyiSansCJKsc-Regular.otf"), QStringLiteral("LanyiSansCJKsc-Bold.otf")};
const QString kSerif = QStringLiteral("Lanyi Serif CJK SC");
const QString kSans = QStringLiteral("Lanyi Sans CJK SC");
// Hanazono draws what the CJK faces lack: the CJK extensions B to F in full
// (HanaMinB), the compatibility ideographs and the radicals the derived faces
// leave out (HanaMinA), each with a glyph of its own.
const QStringList kFallbacks{QStringLiteral("HanaMinA"), QStringLiteral("HanaMinB")};

void registerDerivedFonts() {
    for (const QString& name : kDerivedFiles) {
        const QString path = programFile(QStringLiteral("fonts/") + name);
        if (QFontDatabase::addApplicationFont(path) < 0)
            qCWarning(lcReport) << "report font missing:" << path
                                << "- PDF text may not read back as printed";
    }
}

bool installed(const QString& family) {
    static const QStringList families = [] {
        registerDerivedFonts();
        return QFontDatabase::families();
    }();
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
        family = firstInstalled({kSerif, QStringLiteral("Noto Serif CJK SC"), kSans});
    else if (designed == QStringLiteral("黑体"))
        family = firstInstalled({kSans, QStringLiteral("Noto Sans CJK SC"), kSerif});
    else if (designed.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        family = firstInstalled({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    mapped.insert(designed, family);
    return family;
}

QStringList ReportFonts::families(const ReportFont& font) {
    // Chinese in a Latin font comes from the derived CJK face, not from
    // whatever CJK face the system would merge in.
    const QString family = installedFamily(font.family);
    QStringList families{family};
    if (family != kSerif && family != kSans) families << installedFamily(QStringLiteral("黑体"));
    return families + kFallbacks;
}

QFont ReportFonts::font(const ReportFont& font) {
    // Looking a font up is slow; a report uses a handful, many thousand times.
    static QHash<QString, QFont> cache;
    const QString key = font.family + QLatin1Char('|') + QString::number(font.pointSize) +
                        (font.bold ? QLatin1String("|b") : QLatin1String("|"));
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QFont f;
    f.setFamilies(families(font));
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    cache.insert(key, f);
    return f;
}

double ReportFonts::textWidth(const QString& text, const ReportFont& font) {
    Measures& m = measures(font);
    const auto known = m.widths.constFind(text);
    if (known != m.widths.constEnd()) return *known;
    if (m.widths.size() >= kWidthsKept) m.widths.clear();
    const double width = toMillimetres(m.metrics.horizontalAdvance(text));
    m.widths.insert(text, width);
    return width;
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

QString ReportFonts::fit(const QString& text, const ReportFont& font, double width,
                         double* fittedWidth) {
    double fitted = text.isEmpty() ? 0 : textWidth(text, font);
    if (fitted <= width) {
        if (fittedWidth) *fittedWidth = fitted;
        return text;
    }
    const QVector<int> bounds = characterBoundaries(text);
    // bounds[i] is the length of the start that holds i + 1 characters.
    int low = 0, high = int(bounds.size()) - 1, best = 0;
    fitted = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const double middleWidth = textWidth(text.left(bounds[middle]), font);
        if (middleWidth <= width) {
            best = bounds[middle];
            fitted = middleWidth;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (fittedWidth) *fittedWidth = fitted;
    return text.left(best);
}

int ReportFonts::unprintable(const QString& text, const ReportFont& font) {
    Measures& c = measures(font);
    int count = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t character = text.at(at).unicode();
        if (character < 0x80) continue;
        if (QChar::isHighSurrogate(character) && at + 1 < text.size() &&
            text.at(at + 1).isLowSurrogate())
            character = QChar::surrogateToUcs4(char16_t(character), text.at(++at).unicode());
        if (QChar::isSpace(character)) continue;
        if (!c.asked.testBit(int(character))) {
            c.asked.setBit(int(character));
            c.drawn.setBit(int(character), c.metrics.inFontUcs4(character));
        }
        if (!c.drawn.testBit(int(character))) ++count;
    }
    return count;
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
