#pragma once

#include <optional>

#include "print/pagesetup.h"

// The default printer's paper and the orientation it is set to; nothing
// without a usable printer.
std::optional<ReportPageSetup> defaultPrinterPaper(QPageLayout::Orientation designed);

// Lays reports out on the default printer's paper from now on (start-up of
// the program, before any report is made).
void usePrinterPaper();
