#pragma once

#include <QHash>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

#include "print/pdffontface.h"
#include "print/pdfobjects.h"
#include "print/reportdocument.h"

class QIODevice;

// Writes laid-out report pages as a PDF file, each page to the file as soon
// as it is added (memory does not grow with the pages). Everything is placed
// where the report painter puts it on a Qt paint device; text is set in the
// report fonts (and their fallbacks) with the glyphs used embedded.
class PdfReportWriter {
public:
    // paper: the size of every page in points.
    PdfReportWriter(QIODevice& out, const QSizeF& paper, const QString& title);
    ~PdfReportWriter();

    // Throws ReportOutputError when a font cannot be found.
    void addPage(const ReportPage& page);
    // The fonts, the page tree and the file's tables. Throws ReportOutputError.
    void finish();

private:
    struct Glyph {
        int face = 0;  // index into faces_
        unsigned glyph = 0;
        double advance = 0;  // thousandths of the font size
    };
    // The faces a report font draws with, in the order a character is looked
    // for in them, and the glyphs already looked up.
    struct Chain {
        QVector<int> faces;
        QHash<char32_t, Glyph> glyphs;
    };
    struct Face {
        std::unique_ptr<PdfFontFace> font;
        int object = 0;  // reserved when first drawn with
    };

    Chain& chain(const ReportFont& font);
    int face(const QString& family, bool bold);
    Glyph glyph(Chain& chain, char32_t character);
    void text(QByteArray& content, const ReportItem& item);

    PdfObjects pdf_;
    QString title_;
    QSizeF paper_;
    int catalog_ = 0;
    int pageTree_ = 0;
    int resources_ = 0;
    QVector<int> pages_;
    std::vector<Face> faces_;
    QHash<QString, int> faceByName_;
    QHash<QString, std::shared_ptr<Chain>> chains_;
    // What the page's content has set.
    int currentFace_ = -1;
    double currentSize_ = 0;
    bool outlined_ = false;
};
