#pragma once

#include <QPointF>

#include "print/reportdocument.h"

class QPainter;

// Draws one laid-out page with the painter's origin at the paper's top-left
// corner, scaled by the device's resolution: the same page on the preview,
// a printer or a PDF file.
void paintReportPage(QPainter& painter, const ReportPage& page);

// Where a text item's first character starts on its baseline, in
// millimetres: every output places text there.
QPointF textOrigin(const ReportItem& item);

// How many characters on the page no report font can draw (empty boxes).
int unprintableCharacters(const ReportPage& page);
