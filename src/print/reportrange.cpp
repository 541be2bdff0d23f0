/*
 * Turns a dialog's date choice into a ReportRange, turns that range into SQL condition lines and a
 * heading line, and reads or writes the range kept in the process-wide globals.
 */
#include "print/reportrange.h"

#include "core/globals.h"

namespace {
QString isoDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
}  // namespace

// Month runs from the first day of today's month through today, and Period passes the picked dates
// unchanged. All returns a default range, whose invalid begin makes isAll true.
ReportRange rangeFor(RangeChoice choice, const QDate& today, const QDate& pickedBegin,
                     const QDate& pickedEnd) {
    switch (choice) {
        case RangeChoice::Today:
            return {today, today};
        case RangeChoice::Month:
            return {QDate(today.year(), today.month(), 1), today};
        case RangeChoice::Period:
            return {pickedBegin, pickedEnd};
        case RangeChoice::All:
            break;
    }
    return {};
}

QStringList dateLines(const ReportRange& range, const QString& lead) {
    if (range.isAll()) return {};
    // The end bound uses the day after end with a strict less-than, so rows stamped at any time on
    // the end day are included. Example: a range from 2002-05-01 to 2002-05-31 gives
    // bm_date<'2002-06-01'.
    return {
        lead + QStringLiteral("bm_date>='") + isoDate(range.begin) + QStringLiteral("' "),
        QStringLiteral("  and bm_date<'") + isoDate(range.end.addDays(1)) + QStringLiteral("' ")};
}

QString rangeLine(const ReportRange& range) {
    if (range.isAll()) return QString();
    return QStringLiteral("编目日期：") + isoDate(range.begin) + QStringLiteral("到") +
           isoDate(range.end);
}

ReportRange globalReportRange() {
    return {globals().reportBegin, globals().reportEnd};
}

void setGlobalReportRange(const ReportRange& range) {
    globals().reportBegin = range.begin;
    globals().reportEnd = range.end;
}
