#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "reports/bookform.h"
#include "reports/reportjob.h"
#include "widgets/reportrange.h"

// The printed book-form catalogue "影音资料目录": one entry per item, grouped
// by media type, each with its call number, standard number, cataloguing
// date, title line, figures, summary and numbered programmes; the entries of
// each type counted, and all of them.
namespace TMediaSB {
inline const QString kTitle = QStringLiteral("影音资料书本式目录");

// The programmes of one entry, read when its detail band is laid out.
using ProgrammeReader = std::function<QList<BookForm::Programme>(qint64 code)>;

// The band design, with the school name and the range caption of the group
// headers.
std::shared_ptr<BandReport> design(const QString& schoolName, const QString& rangeText,
                                   ProgrammeReader programmes);

// The report for a range, a condition (an SQL boolean expression, empty for
// none) and the school name, on the paper of the report page set-up
// (designed portrait). Every output reads the rows afresh.
ReportJob create(const ReportRange& range, const QString& condition, const QString& schoolName);
// The same with the process-wide range, hand-over text and school name.
ReportJob create();
}  // namespace TMediaSB
