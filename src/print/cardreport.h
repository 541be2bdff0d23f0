#pragma once

#include <QList>
#include <QStringList>

#include "print/cardtext.h"
#include "print/printoffset.h"
#include "print/reportjob.h"

// The card report TPrtBookCard1: one catalogue card a page on 150 x 75 mm
// card stock, the call number at the top and the card text below it, cut
// off at the foot of its block.
ReportJob cardReport(const QList<CardItem>& cards, const PrintOffset& offset = {});

// What the card dialog and the command line print for the ticked entries:
// the print list is written and read back (holding lib_sprtno) and laid out
// with the print offset.
ReportJob cardReportFor(const QStringList& tickedEntries, const PrintOffset& offset);
