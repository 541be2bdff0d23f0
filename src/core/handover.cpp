/*
 * Writes and reads the hand-over texts that screens pass to each other, each format with its
 * writer next to its reader. Only the catalogue and programme-list formats add a marker. The query
 * and report forms pass the text through unchanged.
 */
#include "core/handover.h"

namespace HandOver {

namespace {
const QString kViewOnly = QStringLiteral("VIEWONLY");
}  // namespace

QString catalogueOpening(bool viewOnly) {
    return viewOnly ? kViewOnly : QString();
}

bool catalogueViewOnly(const QString& handOver) {
    return handOver == kViewOnly;
}

QString programmeListOpening(const ProgrammeListOpening& opening) {
    return (opening.readOnly ? kViewOnly : QString()) + opening.itemCode + QLatin1Char(':') +
           opening.itemName;
}

ProgrammeListOpening readProgrammeListOpening(const QString& handOver) {
    ProgrammeListOpening opening;
    // The text is split at the first colon, so an item name may itself contain colons. Without a
    // colon, the whole text is the code and the name stays empty.
    const qsizetype colon = handOver.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        opening.itemCode = handOver.left(colon);
        opening.itemName = handOver.mid(colon + 1);
    } else {
        opening.itemCode = handOver;
    }
    // For example, "VIEWONLY123:title" gives the code "VIEWONLY123", which then becomes "123",
    // with readOnly set. The marker is cut from the front by its length, so it must be at the
    // start.
    if (opening.itemCode.contains(kViewOnly)) {
        opening.itemCode = opening.itemCode.mid(kViewOnly.size());
        opening.readOnly = true;
    }
    return opening;
}

QString withQueryPiece(const QString& handOver, const QString& piece) {
    // Pieces are joined with nothing between them. Each piece has to carry its own connective.
    return handOver + piece;
}

QString queryCondition(const QString& handOver) {
    return handOver;
}

QString reportCondition(const QString& listCondition) {
    return listCondition;
}

QString readReportCondition(const QString& handOver) {
    return handOver;
}

}  // namespace HandOver
