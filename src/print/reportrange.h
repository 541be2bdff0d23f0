#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The cataloguing-date range of a report: whole days from begin to end; a
// null begin means no date condition.
struct ReportRange {
    QDate begin;
    QDate end;

    bool isAll() const { return !begin.isValid(); }
    bool operator==(const ReportRange&) const = default;
};

// The four choices of a report dialog's date group.
enum class RangeChoice { Today, Month, All, Period };

ReportRange rangeFor(RangeChoice choice, const QDate& today, const QDate& pickedBegin,
                     const QDate& pickedEnd);

// The statement lines of a range (none for all dates): the first starts with
// lead ("  and " or "where "); the range is half-open, up to the day after end.
QStringList dateLines(const ReportRange& range, const QString& lead);

// The range line of a report heading: empty for all dates, else
// "编目日期：2002-05-01到2002-05-31".
QString rangeLine(const ReportRange& range);

// The process-wide report date range, as a refresh leaves it.
ReportRange globalReportRange();
void setGlobalReportRange(const ReportRange& range);
