/*
 * Turns text into a one-row barcode with the zint library and draws it as filled boxes on a
 * BandCanvas. encodeBarcode reduces zint's module bitmap to a list of bar runs, moduleWidthFor
 * chooses a module width in whole printer steps, and drawBarcode places the bars and the text
 * beneath them. The symbology choice is stored under a single settings key.
 */
#include "print/barcode.h"

#include <zint.h>

#include <cmath>
#include <memory>

#include "core/dberror.h"
#include "core/settingsstore.h"
#include "print/bandengine.h"
#include "print/reportfonts.h"

namespace {
const QString kSymbologySetting = QStringLiteral("BARCODETYPE");
const QString kCode39 = QStringLiteral("CODE39");

// Both symbologies want ten modules of white beside the bars.
constexpr int kQuietZone = 10;

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool moduleSet(const zint_symbol& symbol, int x) {
    // Reads module x of zint's first row, stored eight modules per byte from the lowest bit:
    // module 10 is bit 2 of byte 1.
    return (symbol.encoded_data[0][x >> 3] >> (x & 7)) & 1;
}
}  // namespace

BarcodeSymbol encodeBarcode(const QString& text, Symbology symbology) {
    // The deleter frees the symbol on every path out of this function, including the throw below.
    const std::unique_ptr<zint_symbol, SymbolDeleter> zint(ZBarcode_Create());
    if (!zint) throw std::bad_alloc();
    zint->symbology = symbology == Symbology::Code39 ? BARCODE_CODE39 : BARCODE_CODE128;
    const QByteArray data = text.toUtf8();
    const int status = ZBarcode_Encode(
        zint.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    // Warnings below ZINT_ERROR pass. A result of more than one row is refused because only row 0
    // is read.
    if (status >= ZINT_ERROR || zint->rows != 1)
        throw InputError(
            QStringLiteral("条码“%1”无法编码：%2").arg(text, QString::fromUtf8(zint->errtxt)));
    BarcodeSymbol symbol;
    symbol.symbology = symbology;
    symbol.text = text;
    symbol.width = zint->width;
    symbol.quietZone = kQuietZone;
    // Collapses runs of set modules into bars: modules 1,1,0,1 give bars {0,2} and {3,1}.
    for (int x = 0; x < zint->width;) {
        if (!moduleSet(*zint, x)) {
            ++x;
            continue;
        }
        const int left = x;
        while (x < zint->width && moduleSet(*zint, x)) ++x;
        symbol.bars.append({left, x - left});
    }
    return symbol;
}

double moduleWidthFor(const BarcodeSymbol& symbol, double width, double maxModule) {
    // The 1e-9 keeps a ratio such as 1.9999999 from rounding down a whole step. For example,
    // min(68/120, 0.508)/0.254 gives 2 steps, 0.508 mm; a width of 30 gives 0.98, so 0 steps.
    const int steps =
        int(std::floor(std::min(width / symbol.totalWidth(), maxModule) / kModuleStep + 1e-9));
    return steps * kModuleStep;
}

void drawBarcode(BandCanvas& canvas, const BarcodeSymbol& symbol, const QRectF& area, double module,
                 double barHeight, const ReportFont& font) {
    // Centres on the bar width alone; the quiet zones are equal on both sides, so the centre does
    // not change.
    const double left = area.center().x() - symbol.width * module / 2;
    for (const BarcodeSymbol::Bar& bar : symbol.bars)
        canvas.fill(QRectF(left + bar.left * module, area.top(), bar.width * module, barHeight));
    canvas.text(
        QRectF(area.left(), area.top() + barHeight, area.width(), ReportFonts::lineHeight(font)),
        symbol.text, font, Qt::AlignHCenter | Qt::AlignTop);
}

Symbology readSymbology() {
    // Trimmed and upper-cased, so a stored " code39" also selects Code 39.
    return SettingsStore().value(kSymbologySetting).trimmed().toUpper() == kCode39
               ? Symbology::Code39
               : Symbology::Code128;
}

bool writeSymbology(Symbology symbology) {
    return SettingsStore().write(
        {{kSymbologySetting,
          symbology == Symbology::Code39 ? kCode39 : QStringLiteral("CODE128")}});
}

QString symbologyName(Symbology symbology) {
    return symbology == Symbology::Code39 ? QStringLiteral("Code 39") : QStringLiteral("Code 128");
}
