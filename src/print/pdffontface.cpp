/*
 * Embeds one installed font in a PDF as a Type0 composite font. find locates the file through
 * fontconfig, and HarfBuzz opens it. While pages are written, glyph and advance give codes and
 * widths, and use records which character each glyph stood for. write then emits the descendant
 * CID font with its widths, the descriptor, the subset program, a ToUnicode map and an encoding
 * CMap from whole-font glyph numbers to subset numbers. usedGlyphs fixes the one order that the
 * widths, the encoding and the subset share.
 */
#include "print/pdffontface.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <QtEndian>
#include <algorithm>
#include <cstdio>

#include "print/reportjob.h"

namespace {

QByteArray reference(int object) {
    return QByteArray::number(object) + " 0 R";
}

QByteArray hex4(unsigned value) {
    char digits[8];
    // snprintf writes four hex digits and a terminator; only the four digits are kept, so 0x2A
    // gives "002A".
    std::snprintf(digits, sizeof digits, "%04X", value);
    return QByteArray(digits, 4);
}

// A character as UTF-16 in hex, a pair of surrogates beyond the basic plane.
QByteArray utf16Hex(char32_t character) {
    if (character < 0x10000) return hex4(character);
    // U+1F600, for instance, becomes "D83DDE00".
    return hex4(QChar::highSurrogate(character)) + hex4(QChar::lowSurrogate(character));
}

}  // namespace

std::unique_ptr<PdfFontFace> PdfFontFace::find(const QString& family, bool bold) {
    const QByteArray name = family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Configuration and default substitution fill in what the pattern leaves unset before
    // matching.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;
    // The best match may be another family altogether: only the family
    // itself will do.
    bool sameFamily = false;
    FcChar8* value = nullptr;
    // A font may carry several family names; a case-insensitive match with any one of them is
    // enough.
    for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch;
         ++i)
        sameFamily = family.compare(QString::fromUtf8(reinterpret_cast<const char*>(value)),
                                    Qt::CaseInsensitive) == 0;
    FcChar8* file = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    std::unique_ptr<PdfFontFace> face;
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // FC_INDEX picks the face inside a collection file; it stays 0 when absent.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        // Bold is synthesized when bold was asked for but the matched face is lighter than
        // demibold.
        face = std::make_unique<PdfFontFace>(QByteArray(reinterpret_cast<const char*>(file)), index,
                                             bold && weight < FC_WEIGHT_DEMIBOLD);
    }
    FcPatternDestroy(match);
    return face;
}

// The scale turns font units into thousandths of the size: 2048 units per em gives 1000 / 2048,
// about 0.488. characters_ has one slot per glyph, so a glyph number indexes the character it was
// first drawn for.
PdfFontFace::PdfFontFace(const QByteArray& path, int index, bool synthesizedBold)
    : blob_(hb_blob_create_from_file(path.constData())),
      face_(hb_face_create(blob_, unsigned(index))),
      font_(hb_font_create(face_)),
      scale_(1000.0 / hb_face_get_upem(face_)),
      synthesizedBold_(synthesizedBold),
      characters_(hb_face_get_glyph_count(face_)) {
    // A CFF table means PostScript outlines. That decides the CID font subtype and the font file
    // key written later.
    hb_blob_t* cff = hb_face_reference_table(face_, HB_TAG('C', 'F', 'F', ' '));
    cff_ = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);
}

PdfFontFace::~PdfFontFace() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

unsigned PdfFontFace::glyph(char32_t character) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(font_, character, &glyph) ? glyph : 0;
}

double PdfFontFace::advance(unsigned glyph) const {
    return hb_font_get_glyph_h_advance(font_, glyph) * scale_;
}

void PdfFontFace::use(unsigned glyph, char32_t character) {
    // Glyph 0 is never recorded, so the empty box gets no Unicode mapping. A glyph reached from
    // two characters keeps the first.
    if (glyph != 0 && glyph < characters_.size() && characters_[glyph] == 0)
        characters_[glyph] = character;
}

QByteArray PdfFontFace::postScriptName() const {
    char name[64];
    unsigned size = sizeof name;
    // size goes in as the buffer's capacity and comes back as the length written.
    hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
    QByteArray cleaned;
    // Only printable ASCII is kept, minus the PDF delimiters and the '#' escape, so the result can
    // stand as a PDF name.
    for (const char c : QByteArray(name, int(size)))
        if (c > ' ' && c < 127 && !QByteArrayView("[](){}<>/%#").contains(c)) cleaned += c;
    return cleaned.isEmpty() ? QByteArray("Font") : cleaned;
}

QByteArray PdfFontFace::subset() const {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) throw ReportOutputError(QStringLiteral("无法嵌入字体。"));
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    // usedGlyphs always starts with glyph 0, which the subset keeps as its empty box.
    for (const unsigned glyph : usedGlyphs()) hb_set_add(glyphs, glyph);
    // The PDF places every glyph itself: no layout tables, no vertical
    // metrics, no hinting.
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag :
         {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
          HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
          HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'), HB_TAG('V', 'O', 'R', 'G')})
        hb_set_add(dropped, tag);
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t* subset = hb_subset_or_fail(face_, input);
    hb_subset_input_destroy(input);
    if (!subset) throw ReportOutputError(QStringLiteral("无法嵌入字体。"));
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // The bytes are copied out before the blob and the subset face are released.
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return bytes;
}

QByteArray PdfFontFace::toUnicode() const {
    QByteArray cmap =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
        "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    QByteArray block;
    int inBlock = 0;
    // Entries are written in beginbfchar blocks of at most 100, each prefixed by its count. For
    // example, 250 used glyphs make blocks of 100, 100 and 50.
    const auto flush = [&] {
        if (inBlock == 0) return;
        cmap += QByteArray::number(inBlock) + " beginbfchar\n" + block + "endbfchar\n";
        block.clear();
        inBlock = 0;
    };
    for (unsigned glyph = 1; glyph < characters_.size(); ++glyph) {
        if (!characters_[glyph]) continue;
        // The source code is the glyph's number in the whole font, the same code the page content
        // writes.
        block += '<' + hex4(glyph) + "><" + utf16Hex(characters_[glyph]) + ">\n";
        if (++inBlock == 100) flush();
    }
    flush();
    return cmap + "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
}

std::vector<unsigned> PdfFontFace::usedGlyphs() const {
    std::vector<unsigned> glyphs{0};
    for (unsigned glyph = 1; glyph < characters_.size(); ++glyph)
        if (characters_[glyph]) glyphs.push_back(glyph);
    return glyphs;
}

QByteArray PdfFontFace::encoding() const {
    // The subset numbers its glyphs afresh, in the order of their numbers
    // in the whole font: the text's codes map to those.
    QByteArray cmap =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>def\n"
        "/CMapName/Lanyi-Subset def\n/CMapType 1 def\n"
        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    const std::vector<unsigned> glyphs = usedGlyphs();
    // Entry i maps the whole-font number glyphs[i] to CID i, the glyph's number in the subset.
    // Glyphs {0, 5, 9, 40} give <0005> 1, <0009> 2 and <0028> 3, in blocks of at most 100. Glyph 0
    // gets no entry and keeps CID 0.
    for (size_t from = 1; from < glyphs.size(); from += 100) {
        const size_t to = std::min(glyphs.size(), from + 100);
        cmap += QByteArray::number(qsizetype(to - from)) + " begincidchar\n";
        for (size_t cid = from; cid < to; ++cid)
            cmap += '<' + hex4(glyphs[cid]) + "> " + QByteArray::number(qsizetype(cid)) + '\n';
        cmap += "endcidchar\n";
    }
    return cmap + "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
}

QByteArray PdfFontFace::cidFont(const QByteArray& name, int descriptor) const {
    QByteArray widths;
    // Widths follow usedGlyphs, so the array starting at CID 0 gives each subset glyph its own
    // width.
    for (const unsigned glyph : usedGlyphs()) {
        PdfObjects::appendNumber(widths, advance(glyph));
        widths += ' ';
    }
    QByteArray font =
        cff_ ? "<</Type/Font/Subtype/CIDFontType0" : "<</Type/Font/Subtype/CIDFontType2";
    font += "/BaseFont/" + name +
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
            reference(descriptor) + "/W[0[" + widths.trimmed() + "]]";
    // For TrueType outlines the CIDs equal the subset's glyph numbers, so the identity map is
    // enough.
    if (!cff_) font += "/CIDToGIDMap/Identity";
    return font + ">>";
}

namespace {
// A signed 16-bit value of a table, in font units.
double tableValue(hb_face_t* face, hb_tag_t table, unsigned at) {
    hb_blob_t* blob = hb_face_reference_table(face, table);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // An absent or too-short table gives 0 instead of a read past its end.
    const double value = at + 2 <= length ? qFromBigEndian<qint16>(data + at) : 0;
    hb_blob_destroy(blob);
    return value;
}
}  // namespace

QByteArray PdfFontFace::descriptor(const QByteArray& name, int file) const {
    const hb_tag_t head = HB_TAG('h', 'e', 'a', 'd');
    const hb_tag_t hhea = HB_TAG('h', 'h', 'e', 'a');
    // Flags 4 is the symbolic bit of the PDF font flags.
    QByteArray entries = "<</Type/FontDescriptor/FontName/" + name + "/Flags 4/FontBBox[";
    // xMin, yMin, xMax, yMax of the head table.
    for (unsigned at = 36; at < 44; at += 2) {
        PdfObjects::appendNumber(entries, tableValue(face_, head, at) * scale_);
        entries += at < 42 ? " " : "]";
    }
    // The line's ascent and descent as the painter takes them (hhea).
    entries += "/ItalicAngle 0/Ascent ";
    PdfObjects::appendNumber(entries, tableValue(face_, hhea, 4) * scale_);
    entries += "/Descent ";
    PdfObjects::appendNumber(entries, tableValue(face_, hhea, 6) * scale_);
    hb_position_t capHeight = 0;
    // When the font has no cap height, HarfBuzz's fallback supplies an estimate, so the entry is
    // always written.
    hb_ot_metrics_get_position_with_fallback(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);
    entries += "/CapHeight ";
    PdfObjects::appendNumber(entries, capHeight * scale_);
    // StemV is a fixed value; the stems are not measured. CFF outlines go in FontFile3 and
    // TrueType in FontFile2, matching the subtype written with the program.
    entries += cff_ ? "/StemV 80/FontFile3 " : "/StemV 80/FontFile2 ";
    return entries + reference(file) + ">>";
}

void PdfFontFace::write(PdfObjects& pdf, int object) const {
    // All five numbers are reserved before anything is written, so each object can name the
    // others: Type0 font, CID font, descriptor and font file, plus the two maps.
    const int cid = pdf.reserve();
    const int descriptorObject = pdf.reserve();
    const int file = pdf.reserve();
    const int map = pdf.reserve();
    const int codes = pdf.reserve();
    // A subset's name starts with six capital letters of its own.
    QByteArray tag;
    // The object number in base 26, least significant letter first. Object 7 gives "HAAAAA", so
    // different font objects get different tags.
    for (int n = object, i = 0; i < 6; ++i, n /= 26) tag += char('A' + n % 26);
    const QByteArray name = tag + '+' + postScriptName();
    pdf.write(object, "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding " +
                          reference(codes) + "/DescendantFonts[" + reference(cid) + "]/ToUnicode " +
                          reference(map) + ">>");
    pdf.write(cid, cidFont(name, descriptorObject));
    pdf.write(descriptorObject, descriptor(name, file));
    // Subsetting happens only here, after the pages have recorded their glyphs through use; a
    // failure throws ReportOutputError.
    const QByteArray program = subset();
    // A TrueType program needs /Length1, its uncompressed length; CFF-based OpenType is marked by
    // its Subtype instead.
    pdf.writeStream(
        file,
        cff_ ? QByteArray("/Subtype/OpenType") : "/Length1 " + QByteArray::number(program.size()),
        program);
    pdf.writeStream(map, {}, toUnicode());
    pdf.writeStream(codes,
                    "/Type/CMap/CMapName/Lanyi-Subset"
                    "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>",
                    encoding());
}
