#pragma once

#include <QString>

#include "data/sqltext.h"
#include "print/reportjob.h"
#include "print/reportrange.h"

// The workload table "影音管理个人工作量统计表": per cataloguer (the
// bm_user text), how many items were catalogued in a date range.
namespace TUserWork {
inline const QString kTitle = QStringLiteral("影音管理个人工作量统计表");

SqlText selectionSql(const ReportRange& range);

// The report for a range and the school name (designed portrait).
ReportJob create(const ReportRange& range, const QString& schoolName);
// The same with the process-wide range and school name.
ReportJob create();
}  // namespace TUserWork
