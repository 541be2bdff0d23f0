/*
 * Turns laid-out report pages into a PDF. addPage writes each page's content stream and page
 * object at once. Each report font resolves to a chain of installed faces, and a face gets its
 * object number the first time it draws. finish then writes the font objects, the shared
 * resources, the page tree, the catalog, the info dictionary and the cross-reference table.
 */
#include "print/pdfreportwriter.h"

#include <cmath>

#include "print/reportfonts.h"
#include "print/reportjob.h"
#include "print/reportpainter.h"

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
// The painter sets text in whole pixels of its device: 14 pt on a 600 dpi
// printer is 117 pixels, a shade over 14 pt. Text takes that size here too,
// so that the file prints as the printer does.
constexpr double kPainterDpi = 600;

QByteArray reference(int object) {
    return QByteArray::number(object) + " 0 R";
}

// The code is four upper-case hex digits, the glyph's whole-font number, as the font's encoding
// map reads two-byte codes: glyph 42 gives "002A".
void appendGlyph(QByteArray& to, unsigned glyph) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char digits[4] = {kHex[(glyph >> 12) & 15], kHex[(glyph >> 8) & 15],
                            kHex[(glyph >> 4) & 15], kHex[glyph & 15]};
    to.append(digits, 4);
}

}  // namespace

PdfReportWriter::PdfReportWriter(QIODevice& out, const QSizeF& paper, const QString& title)
    : pdf_(out), title_(title), paper_(paper) {
    // The first three numbers go to the catalog, the page tree and the shared resources, which
    // pages name long before finish writes them.
    catalog_ = pdf_.reserve();
    pageTree_ = pdf_.reserve();
    resources_ = pdf_.reserve();
}

PdfReportWriter::~PdfReportWriter() = default;

int PdfReportWriter::face(const QString& family, bool bold) {
    // Misses are cached too, as -1, so fontconfig is asked at most once per family and weight.
    const QString key = family + (bold ? QLatin1String("|b") : QLatin1String("|"));
    const auto known = faceByName_.constFind(key);
    if (known != faceByName_.constEnd()) return *known;
    int index = -1;
    if (std::unique_ptr<PdfFontFace> font = PdfFontFace::find(family, bold)) {
        index = int(faces_.size());
        faces_.push_back(Face{std::move(font), 0});
    }
    faceByName_.insert(key, index);
    return index;
}

PdfReportWriter::Chain& PdfReportWriter::chain(const ReportFont& font) {
    const QString key = font.family + (font.bold ? QLatin1String("|b") : QLatin1String("|"));
    auto it = chains_.find(key);
    // Chains sit behind shared pointers, so a reference handed out stays valid as the hash grows.
    if (it != chains_.end()) return **it;
    auto made = std::make_shared<Chain>();
    // Only families with an installed face join the chain, in the order ReportFonts gives them.
    for (const QString& family : ReportFonts::families(font))
        if (const int index = face(family, font.bold); index >= 0) made->faces << index;
    if (made->faces.isEmpty())
        throw ReportOutputError(QStringLiteral("找不到报表字体“%1”。").arg(font.family));
    return **chains_.insert(key, made);
}

PdfReportWriter::Glyph PdfReportWriter::glyph(Chain& chain, char32_t character) {
    const auto known = chain.glyphs.constFind(character);
    if (known != chain.glyphs.constEnd()) return *known;
    // The first face that has the character draws it; when none has it,
    // the first face's empty box stands in, as on the screen.
    Glyph found{chain.faces.first(), 0, 0};
    for (const int index : chain.faces) {
        if (const unsigned glyph = faces_[size_t(index)].font->glyph(character)) {
            found = Glyph{index, glyph, 0};
            break;
        }
    }
    found.advance = faces_[size_t(found.face)].font->advance(found.glyph);
    // The choice is cached per chain, so each character is looked up in the faces once per report
    // font.
    chain.glyphs.insert(character, found);
    return found;
}

void PdfReportWriter::text(QByteArray& content, const ReportItem& item) {
    Chain& fonts = chain(item.font);
    // The size is rounded to whole 600 dpi pixels: 14 pt gives 14 * 600 / 72 = 116.67, rounded to
    // 117, which is back to 14.04 pt.
    const double size = std::round(item.font.pointSize * kPainterDpi / 72) * 72 / kPainterDpi;
    const QPointF origin = textOrigin(item);
    double x = origin.x() * kPointsPerMm;
    // PDF measures y upward from the bottom of the page, while the report measures it downward
    // from the top.
    const double y = paper_.height() - origin.y() * kPointsPerMm;
    const QString& text = item.text;
    int runFace = -1;
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t character = text.at(at).unicode();
        if (QChar::isHighSurrogate(character) && at + 1 < text.size() &&
            text.at(at + 1).isLowSurrogate())
            character = QChar::surrogateToUcs4(char16_t(character), text.at(++at).unicode());
        const Glyph g = glyph(fonts, character);
        Face& face = faces_[size_t(g.face)];
        // A new run starts at each change of face, since one show string uses one font. Each run
        // is placed with an absolute matrix at the x summed so far.
        if (g.face != runFace) {
            if (runFace >= 0) content += ">Tj\n";
            runFace = g.face;
            // Reserving on first use means finish writes only the faces that something was drawn
            // with.
            if (face.object == 0) face.object = pdf_.reserve();
            // Tf is written only when the face or the size differs from the last one set in this
            // text object.
            if (g.face != currentFace_ || size != currentSize_) {
                content += "/F" + QByteArray::number(g.face + 1) + ' ';
                PdfObjects::appendNumber(content, size);
                content += " Tf\n";
                currentFace_ = g.face;
                currentSize_ = size;
            }
            // A face without a bold cut draws bold text filled and outlined.
            const bool outlined = item.font.bold && face.font->synthesizedBold();
            if (outlined != outlined_) {
                content += outlined ? "2 Tr " : "0 Tr ";
                // Render mode 2 fills and then strokes. The stroke is a thirtieth of the size, 0.4
                // pt at 12 pt.
                PdfObjects::appendNumber(content, size / 30);
                content += " w\n";
                outlined_ = outlined;
            }
            content += "1 0 0 1 ";
            PdfObjects::appendNumber(content, x);
            content += ' ';
            PdfObjects::appendNumber(content, y);
            content += " Tm<";
        }
        appendGlyph(content, g.glyph);
        // Recording the character lets the ToUnicode map give it back when the text is copied or
        // searched.
        face.font->use(g.glyph, character);
        // advance is in thousandths of the size: 500 at 12 pt moves x by 6 pt.
        x += g.advance * size / 1000;
    }
    if (runFace >= 0) content += ">Tj\n";
}

void PdfReportWriter::addPage(const ReportPage& page) {
    // Lines end square and corners are cut, as the painter's pen draws them.
    QByteArray content = "2 J 2 j\n";
    const double height = paper_.height();
    const auto rectangle = [&](const QRectF& mm) {
        PdfObjects::appendNumber(content, mm.left() * kPointsPerMm);
        content += ' ';
        // PDF's re takes the lower-left corner, so the rectangle's bottom edge is flipped into
        // place.
        PdfObjects::appendNumber(content, height - mm.bottom() * kPointsPerMm);
        content += ' ';
        PdfObjects::appendNumber(content, mm.width() * kPointsPerMm);
        content += ' ';
        PdfObjects::appendNumber(content, mm.height() * kPointsPerMm);
    };
    const auto point = [&](const QPointF& mm) {
        PdfObjects::appendNumber(content, mm.x() * kPointsPerMm);
        content += ' ';
        PdfObjects::appendNumber(content, height - mm.y() * kPointsPerMm);
    };
    const auto pen = [&](const ReportItem& item) {
        PdfObjects::appendNumber(content, item.penWidth * kPointsPerMm);
        content += " w ";
    };
    bool inText = false;
    currentFace_ = -1;
    outlined_ = false;
    // Items keep their order, so later ones paint over earlier ones, and consecutive text items
    // share one text object.
    for (const ReportItem& item : page.items) {
        const bool isText = item.kind == ReportItem::Kind::Text;
        // Empty text is skipped so that it opens no text object.
        if (isText && item.text.isEmpty()) continue;
        if (isText != inText) {
            content += isText ? "BT\n" : "ET\n";
            inText = isText;
            if (isText) {
                // Each text object starts afresh.
                currentFace_ = -1;
                outlined_ = false;
            }
        }
        switch (item.kind) {
            case ReportItem::Kind::Text:
                text(content, item);
                break;
            case ReportItem::Kind::Line:
                pen(item);
                point(item.rect.topLeft());
                content += " m ";
                point(item.rect.bottomRight());
                content += " l S\n";
                break;
            case ReportItem::Kind::Box:
                pen(item);
                rectangle(item.rect);
                content += " re S\n";
                break;
            case ReportItem::Kind::Fill:
                rectangle(item.rect);
                content += " re f\n";
                break;
        }
    }
    if (inText) content += "ET\n";
    // The content stream is written before the page object that names it, and the page number is
    // kept for the page tree.
    const int stream = pdf_.reserve();
    pdf_.writeStream(stream, {}, content);
    const int object = pdf_.reserve();
    QByteArray body = "<</Type/Page/Parent " + reference(pageTree_) + "/MediaBox[0 0 ";
    PdfObjects::appendNumber(body, paper_.width());
    body += ' ';
    PdfObjects::appendNumber(body, paper_.height());
    body += "]/Resources " + reference(resources_) + "/Contents " + reference(stream) + ">>";
    pdf_.write(object, body);
    pages_ << object;
}

void PdfReportWriter::finish() {
    QByteArray fonts;
    for (size_t index = 0; index < faces_.size(); ++index) {
        if (faces_[index].object == 0) continue;  // looked in, never drawn with
        // The name /F plus index + 1 is the one text used in the content streams.
        fonts +=
            "/F" + QByteArray::number(qsizetype(index) + 1) + ' ' + reference(faces_[index].object);
        // Each face's objects are written only now, after every page has recorded the glyphs it
        // used.
        faces_[index].font->write(pdf_, faces_[index].object);
    }
    pdf_.write(resources_, "<</ProcSet[/PDF/Text]/Font<<" + fonts + ">>>>");
    QByteArray kids;
    for (const int page : pages_) kids += reference(page) + ' ';
    pdf_.write(pageTree_, "<</Type/Pages/Kids[" + kids.trimmed() + "]/Count " +
                              QByteArray::number(pages_.size()) + ">>");
    pdf_.write(catalog_, "<</Type/Catalog/Pages " + reference(pageTree_) + ">>");
    // The info object is reserved last, so every reserved number has been written when the table
    // is produced.
    const int info = pdf_.reserve();
    pdf_.write(info, "<</Title" + PdfObjects::textString(title_) + "/Creator" +
                         PdfObjects::textString(QStringLiteral("澜驿影音资料管理系统")) + ">>");
    pdf_.finish(catalog_, info);
}
