/*
 * Describes the paper a report is laid out on. The paper is chosen through a replaceable printer
 * look-up, with A4 in the designed orientation as the fallback.
 */
#include "print/pagesetup.h"

#include <cstdlib>

PageFormat ReportPageSetup::format(const QMarginsF& margins) const {
    QSizeF paper = pageSize.size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape) paper.transpose();
    return PageFormat{paper, margins};
}

QPageLayout ReportPageSetup::pageLayout() const {
    return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QPageLayout::Orientation orientationFromPhysicalWidth(int physicalWidth, int paperWidth,
                                                      int paperLength) {
    // Example in tenths of a millimetre, on A4: a physical width of 2970 against 2100 and 2970
    // gives 870 >= 0, so landscape. A width of 2100 gives 0 >= 870, false, so portrait.
    return std::abs(physicalWidth - paperWidth) >= std::abs(physicalWidth - paperLength)
               ? QPageLayout::Landscape
               : QPageLayout::Portrait;
}

namespace {
PrinterPaperLookup& printerPaperLookup() {
    // A function-local static, so the look-up exists before any caller sets it at start-up.
    static PrinterPaperLookup lookup;
    return lookup;
}
}  // namespace

void setPrinterPaperLookup(PrinterPaperLookup lookup) {
    printerPaperLookup() = std::move(lookup);
}

ReportPageSetup reportPageSetup(QPageLayout::Orientation designed) {
    if (printerPaperLookup())
        if (const auto printer = printerPaperLookup()(designed)) return *printer;
    ReportPageSetup setup;
    setup.orientation = designed;
    return setup;
}
