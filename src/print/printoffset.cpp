/*
 * Loads this workstation's print offset from the settings store with each axis clamped to
 * ±kMaxPrintOffset, saves it back, and turns it into shifted margins.
 */
#include "print/printoffset.h"

#include <algorithm>

#include "core/settingsstore.h"

namespace {
const QString kOffsetX = QStringLiteral("PRINTOFFSETX");
const QString kOffsetY = QStringLiteral("PRINTOFFSETY");

int stored(const SettingsStore& store, const QString& name) {
    return std::clamp(store.value(name).trimmed().toInt(), -kMaxPrintOffset, kMaxPrintOffset);
}
}  // namespace

QMarginsF PrintOffset::shift(const QMarginsF& margins) const {
    // Tenths to millimetres: x = 25 adds 2.5 mm to the left margin and takes 2.5 mm off the right,
    // so the printed area keeps its width unless a margin would drop below 0.
    const double dx = x / 10.0;
    const double dy = y / 10.0;
    return QMarginsF(std::max(0.0, margins.left() + dx), std::max(0.0, margins.top() + dy),
                     std::max(0.0, margins.right() - dx), std::max(0.0, margins.bottom() - dy));
}

PrintOffset readPrintOffset() {
    const SettingsStore store;
    return {stored(store, kOffsetX), stored(store, kOffsetY)};
}

bool writePrintOffset(const PrintOffset& offset) {
    return SettingsStore().write(
        {{kOffsetX, QString::number(offset.x)}, {kOffsetY, QString::number(offset.y)}});
}
