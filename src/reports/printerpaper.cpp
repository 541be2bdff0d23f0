/*
 * Reads the default printer's page size and works out the orientation its paper is loaded in.
 * usePrinterPaper installs that lookup so that later reports are laid out on that paper.
 */
#include "reports/printerpaper.h"

#include <QPrinter>
#include <QPrinterInfo>

std::optional<ReportPageSetup> defaultPrinterPaper(QPageLayout::Orientation designed) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return std::nullopt;
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid()) return std::nullopt;
    ReportPageSetup setup;
    setup.orientation = designed;
    setup.printerAvailable = true;
    setup.printerName = info.printerName();
    // The paper's width as the printer is set to hold it, in device pixels.
    const int physicalWidth =
        int(printer.paperRect(QPrinter::DevicePixel).width() * 254 / qMax(1, printer.resolution()));
    QPageSize size = printer.pageLayout().pageSize();
    // An invalid page size falls back to A4.
    if (!size.isValid()) size = QPageSize(QPageSize::A4);
    const QSizeF paper = size.size(QPageSize::Millimeter);
    const int paperWidth = qRound(paper.width() * 10);
    const int paperLength = qRound(paper.height() * 10);
    setup.pageSize = size;
    // When the width cannot be measured, the designed orientation is kept.
    if (physicalWidth > 0)
        setup.orientation = orientationFromPhysicalWidth(physicalWidth, paperWidth, paperLength);
    return setup;
}

void usePrinterPaper() {
    setPrinterPaperLookup(defaultPrinterPaper);
}
