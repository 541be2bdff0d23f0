#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include "print/barcode.h"
#include "print/printoffset.h"
#include "print/reportjob.h"

// Barcode labels ("条码标签"): one label per copy of every ticked item on A4
// sheets of ready-cut labels, each with the school's name, the item's short
// title and the barcode of its item code with the code under the bars.

// A sheet of labels: columns x rows labels of one size, the first one's
// top-left corner at origin (millimetres from the paper's corner).
struct LabelStock {
    QString name;  // "3x8", as the dialog and the command line name it
    QString caption;
    int columns = 0;
    int rows = 0;
    QSizeF label;
    QPointF origin;
    double padding = 0;     // kept clear inside a label's edges
    double textPoints = 0;  // school name and title
    double maxModule = 0;   // widest module worth printing on this label

    int perSheet() const { return columns * rows; }
    // Where the label at place (0 = top left, row by row) lies on its sheet.
    QRectF cell(int place) const;
};

const QList<LabelStock>& labelStocks();
// The stock of that name, or null.
const LabelStock* findLabelStock(const QString& name);

struct BarcodeLabelStyle {
    Symbology symbology = Symbology::Code128;
    QString schoolName;
    PrintOffset offset;
};

// The sheets for the label places (see labelPlaces: an entry per place, a
// null text for a place left empty), one sheet a page. No place at all: one
// empty page. A code too long for the stock's labels stops the report with
// InputError.
ReportJob barcodeLabelReport(const QStringList& places, const LabelStock& stock,
                             const BarcodeLabelStyle& style);

// What the dialog and the command line print: one label per copy of the
// ticked entries, from the start place of the first sheet on.
ReportJob barcodeLabelReportFor(const QStringList& tickedEntries, const LabelStock& stock,
                                int start, const BarcodeLabelStyle& style);
