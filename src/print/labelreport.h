#pragma once

#include <QList>
#include <QStringList>

#include "print/labelgrid.h"
#include "print/printoffset.h"
#include "print/reportjob.h"

// The label report TPrtNo1 ("打印图书标签"): the rows of the label grid on A4
// label stock, eight rows of three labels a sheet, each label's three lines
// centred on the label.
ReportJob labelReport(const QList<LabelRow>& rows, const PrintOffset& offset = {});

// What the label dialog and the command line print for the ticked entries:
// the grid is written and read back (holding lib_prtno) and laid out with
// the print offset.
ReportJob labelReportFor(const QStringList& tickedEntries, int start, const PrintOffset& offset);
