#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "print/bookform.h"
#include "print/reportjob.h"
#include "print/reportrange.h"

// The printed book-form catalogue "影音资料目录": one entry per item, grouped
// by media type, each with its call number, standard number, cataloguing
// date, title line, figures, summary and numbered programmes; the entries of
// each type counted, and all of them.
namespace TMediaSB {
inline const QString kTitle = QStringLiteral("影音资料书本式目录");

// The programmes of one entry, read when its detail band is laid out.
using ProgrammeReader = std::function<QList<BookForm::Programme>(qint64 code)>;

// The band design, with the school name and the range caption of the group
// headers. It prints rows of EntryRows; an entry longer than a page goes on
// over the next pages as the band engine continues any tall detail.
std::shared_ptr<BandReport> design(const QString& schoolName, const QString& rangeText);

// The selection's rows with each entry's programmes read and its memo lines
// made as the row is reached. Columns: those of the selection and "memo"
// (the entry's summary and programme lines).
class EntryRows : public RowSource {
public:
    EntryRows(std::unique_ptr<RowSource> entries, ProgrammeReader programmes);

    void open() override;
    bool next() override;
    QVariant value(const QString& column) const override;

private:
    std::unique_ptr<RowSource> entries_;
    ProgrammeReader programmes_;
    QString memo_;  // the current entry's
};

// The report for a range, a condition (an SQL boolean expression, empty for
// none) and the school name, on the paper of the report page set-up
// (designed portrait). Every output reads the rows afresh.
ReportJob create(const ReportRange& range, const QString& condition, const QString& schoolName);
// The same with the process-wide range, hand-over text and school name.
ReportJob create();
}  // namespace TMediaSB
