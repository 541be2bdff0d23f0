#pragma once

#include <QString>

#include "data/sqltext.h"
#include "print/reportjob.h"
#include "print/reportrange.h"

// The inventory list "影音资料目录清单": every item of a cataloguing-date
// range (and of an extra condition), grouped by media type, one line per
// item, with subtotals per type and grand totals.
namespace TMediaQD {
inline const QString kTitle = QStringLiteral("影音资料目录清单");

// The selection the dialog's refresh and the report share; condition is an
// SQL boolean expression without "where" (empty for none).
SqlText selectionSql(const ReportRange& range, const QString& condition);

// The report for a range, a condition and the school name, laid out on the
// paper of the report page set-up (designed landscape).
ReportJob create(const ReportRange& range, const QString& condition, const QString& schoolName);
// The same with the process-wide range, hand-over text and school name.
ReportJob create();
}  // namespace TMediaQD
