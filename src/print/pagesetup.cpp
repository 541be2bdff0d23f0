#include "reports/pagesetup.h"

#include <QPrinter>
#include <QPrinterInfo>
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
    return std::abs(physicalWidth - paperWidth) >= std::abs(physicalWidth - paperLength)
               ? QPageLayout::Landscape
               : QPageLayout::Portrait;
}

ReportPageSetup reportPageSetup(QPageLayout::Orientation designed) {
    ReportPageSetup setup;
    setup.orientation = designed;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return setup;
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid()) return setup;
    setup.printerAvailable = true;
    setup.printerName = info.printerName();
    // The paper's width as the printer is set to hold it, in device pixels.
    const int physicalWidth =
        int(printer.paperRect(QPrinter::DevicePixel).width() * 254 / qMax(1, printer.resolution()));
    QPageSize size = printer.pageLayout().pageSize();
    if (!size.isValid()) size = QPageSize(QPageSize::A4);
    const QSizeF paper = size.size(QPageSize::Millimeter);
    const int paperWidth = qRound(paper.width() * 10);
    const int paperLength = qRound(paper.height() * 10);
    setup.pageSize = size;
    if (physicalWidth > 0)
        setup.orientation = orientationFromPhysicalWidth(physicalWidth, paperWidth, paperLength);
    return setup;
}
