#pragma once

#include <QList>
#include <QStringList>
#include <optional>

#include "print/barcode.h"
#include "print/cardtext.h"
#include "print/printoffset.h"
#include "print/reportjob.h"

// The card report TPrtBookCard1: one catalogue card a page on 150 x 75 mm
// card stock, the call number at the top and the card text below it, cut
// off at the foot of its block. With a symbology, the item's barcode sits in
// the card's lower right corner, where the text leaves room; a card whose
// text fills that corner goes without it.
ReportJob cardReport(const QList<CardItem>& cards, const PrintOffset& offset = {},
                     std::optional<Symbology> barcode = std::nullopt);

// Whether this workstation prints the barcode on cards: the settings store's
// CARDBARCODE, "0" for old card stock; on otherwise.
bool readCardBarcode();
// False when the settings store cannot be written.
bool writeCardBarcode(bool on);

// What the card dialog and the command line print for the ticked entries:
// the print list is written and read back (holding lib_sprtno) and laid out
// with the print offset, with or without the barcode.
ReportJob cardReportFor(const QStringList& tickedEntries, const PrintOffset& offset, bool barcode);
