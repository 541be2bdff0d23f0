/*
 * Provides today and now for the program, unless a test has pinned a fixed moment, which then
 * takes their place until unpin.
 */
#include "core/clock.h"

namespace {
QDateTime& pinned() {
    // A function-local static, shared by every caller. An invalid QDateTime means nothing is
    // pinned.
    static QDateTime moment;
    return moment;
}
}  // namespace

QDate Clock::today() {
    return now().date();
}

QDateTime Clock::now() {
    return pinned().isValid() ? pinned() : QDateTime::currentDateTime();
}

void Clock::pin(const QDateTime& moment) {
    pinned() = moment;
}

void Clock::unpin() {
    // Resetting to a default QDateTime makes it invalid, so now() falls back to the real clock.
    pinned() = QDateTime();
}
