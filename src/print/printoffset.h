#pragma once

#include <QMarginsF>

// How far this workstation's printer is to be corrected, in tenths of a
// millimetre (right and down are positive), for label and card stock: every
// printer shifts the page a little, and the school lines its stock up once.
// Kept in the settings store as PRINTOFFSETX and PRINTOFFSETY; 0 when unset.
struct PrintOffset {
    int x = 0;
    int y = 0;

    bool operator==(const PrintOffset&) const = default;
    // The designed margins moved by the offset (never below 0).
    QMarginsF shift(const QMarginsF& margins) const;
};

inline constexpr int kMaxPrintOffset = 200;  // 20 mm either way

PrintOffset readPrintOffset();
// False when the settings store cannot be written.
bool writePrintOffset(const PrintOffset& offset);
