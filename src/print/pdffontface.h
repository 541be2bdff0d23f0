#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "print/pdfobjects.h"

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

// One font file embedded in a PDF as a composite font: text is written as
// the glyphs' numbers in the whole font (known as soon as a page is written),
// only the glyphs used are embedded, numbered afresh (a map from the text's
// codes to the subset's glyphs is written with it), and each glyph maps back
// to the character it was used for, so that copied or searched text is the
// text stored.
class PdfFontFace {
public:
    // The font file the system draws family with, bold or not; null when
    // no installed font has that family.
    static std::unique_ptr<PdfFontFace> find(const QString& family, bool bold);
    PdfFontFace(const QByteArray& path, int index, bool synthesizedBold);
    ~PdfFontFace();
    PdfFontFace(const PdfFontFace&) = delete;
    PdfFontFace& operator=(const PdfFontFace&) = delete;

    // The glyph for character; 0 (the empty box) when the face lacks it.
    unsigned glyph(char32_t character) const;
    // The glyph's advance, in thousandths of the font size.
    double advance(unsigned glyph) const;
    // Notes that glyph was drawn for character: the first character stays.
    void use(unsigned glyph, char32_t character);
    // No bold face is installed: bold text is drawn outlined as well as filled.
    bool synthesizedBold() const { return synthesizedBold_; }

    // Writes the font as object (reserved beforehand), with the subset of the
    // glyphs used. Throws ReportOutputError.
    void write(PdfObjects& pdf, int object) const;

private:
    // Glyph 0 and the glyphs used, in the order the subset numbers them.
    std::vector<unsigned> usedGlyphs() const;
    QByteArray encoding() const;
    QByteArray cidFont(const QByteArray& name, int descriptor) const;
    QByteArray descriptor(const QByteArray& name, int file) const;
    QByteArray toUnicode() const;
    QByteArray subset() const;
    QByteArray postScriptName() const;

    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    double scale_ = 1;  // font units to thousandths of the size
    bool cff_ = false;
    bool synthesizedBold_ = false;
    std::vector<char32_t> characters_;  // by glyph; 0 while unused
};
