#pragma once

#include <QDate>
#include <QDateTime>

// "Today" and "now" for every screen and report; tests pin them.
class Clock {
public:
    static QDate today();
    static QDateTime now();
    static void pin(const QDateTime& moment);
    static void unpin();
};
