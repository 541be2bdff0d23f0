#pragma once

#include <QString>

// The forms that screens write into the hand-over text for the screen they
// open next, or that a dialog leaves there for its caller. Each form has its
// writer and its reader here, side by side, so the two cannot drift apart.
namespace HandOver {

// Main window -> catalogue screen (TMediaMan): "VIEWONLY" opens it for
// browsing only, empty text for cataloguing.
QString catalogueOpening(bool viewOnly);
bool catalogueViewOnly(const QString& handOver);

// Catalogue screen -> programme list (TMediaJieMu): the item's code in
// decimal, a colon and its trimmed title, with "VIEWONLY" in front of all of
// it for browsing only ("VIEWONLY123:title").
struct ProgrammeListOpening {
    QString itemCode;
    QString itemName;
    bool readOnly = false;
};
QString programmeListOpening(const ProgrammeListOpening& opening);
ProgrammeListOpening readProgrammeListOpening(const QString& handOver);

// Query builder (TSearch) -> its caller: condition pieces appended one after
// the other; empty text means no condition. The caller wraps it in its own
// "where (" ... ")".
QString withQueryPiece(const QString& handOver, const QString& piece);
QString queryCondition(const QString& handOver);

// Catalogue screen -> list reports (inventory list, book-form catalogue): the
// condition that limits the catalogue list, empty for all items.
QString reportCondition(const QString& listCondition);
QString readReportCondition(const QString& handOver);

}  // namespace HandOver
