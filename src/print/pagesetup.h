#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>
#include <optional>

#include "print/bandengine.h"

// The paper a report is laid out for, taken from the default printer when
// the report is created: its paper size, and the orientation the printer is
// set to. Without a printer: A4 in the report's designed orientation.
struct ReportPageSetup {
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool printerAvailable = false;
    QString printerName;

    // The paper as it lies, with the report's margins.
    PageFormat format(const QMarginsF& margins = QMarginsF(10, 10, 10, 10)) const;
    QPageLayout pageLayout() const;
};

ReportPageSetup reportPageSetup(QPageLayout::Orientation designed);

// How the default printer's paper is found. The layout needs no printing
// library; a program that has one installs the look-up at start-up
// (reports/printerpaper.h). Without a look-up, or when it gives nothing, a
// report is laid out on A4 in its designed orientation.
using PrinterPaperLookup =
    std::function<std::optional<ReportPageSetup>(QPageLayout::Orientation designed)>;
void setPrinterPaperLookup(PrinterPaperLookup lookup);

// Landscape when the printer's physical page width is at least as far from
// the paper's width as from its length (all in tenths of a millimetre).
QPageLayout::Orientation orientationFromPhysicalWidth(int physicalWidth, int paperWidth,
                                                      int paperLength);
