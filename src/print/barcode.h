#pragma once

#include <QRectF>
#include <QString>
#include <QVector>

#include "print/reportdocument.h"

class BandCanvas;

// Item codes as linear barcodes a desk scanner reads: Code 128 unless the
// workstation is set to Code 39 (old scanners read only that). The symbol is
// a row of bars on a grid of modules, drawn as filled boxes, never as a
// picture, so it is as sharp as the printer.
enum class Symbology { Code128, Code39 };

struct BarcodeSymbol {
    struct Bar {
        int left = 0;  // modules from the first bar's left edge
        int width = 0;
    };
    Symbology symbology = Symbology::Code128;
    QString text;       // what is printed under the bars
    int width = 0;      // modules from the first bar's left edge to the last bar's right edge
    int quietZone = 0;  // white modules either side that a scanner needs
    QVector<Bar> bars;

    int totalWidth() const { return width + 2 * quietZone; }
};

// The symbol of text. Throws InputError when the symbology cannot carry it.
BarcodeSymbol encodeBarcode(const QString& text, Symbology symbology);

// Modules are whole hundredths of an inch (three dots of a 300 dpi printer,
// six of a 600 dpi one), so every bar prints the same width; the smallest is
// above the 0.25 mm cheap scanners need.
inline constexpr double kModuleStep = 0.254;
// The widest module, at most maxModule, with which the symbol and its quiet
// zones fit into width millimetres; 0 when not even one step fits.
double moduleWidthFor(const BarcodeSymbol& symbol, double width, double maxModule);

// Draws the symbol centred in area: the bars from the area's top, barHeight
// high, and the text centred under them. module from moduleWidthFor.
void drawBarcode(BandCanvas& canvas, const BarcodeSymbol& symbol, const QRectF& area, double module,
                 double barHeight, const ReportFont& font);

// The workstation's symbology: the settings store's BARCODETYPE, "CODE39"
// for Code 39, anything else Code 128.
Symbology readSymbology();
// False when the settings store cannot be written.
bool writeSymbology(Symbology symbology);
QString symbologyName(Symbology symbology);
