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
// headers. It prints rows of EntryRows.
std::shared_ptr<BandReport> design(const QString& schoolName, const QString& rangeText);

// How many memo lines a detail band holds on one page of this paper, below
// the page header, a group header and the entry's first rows.
int memoLinesPerPage(const PageFormat& format);

// The selection's rows with each entry's programmes read and its memo lines
// made as the row is reached. An entry whose memo is longer than a page
// holds comes as the entry and continuation rows carrying the rest
// ("continued" true), so that nothing runs off the paper. Columns: those of
// the selection, "memo" (the lines of this row) and "continued".
class EntryRows : public RowSource {
public:
    EntryRows(std::unique_ptr<RowSource> entries, ProgrammeReader programmes, int linesPerPage);

    void open() override;
    bool next() override;
    QVariant value(const QString& column) const override;

private:
    std::unique_ptr<RowSource> entries_;
    ProgrammeReader programmes_;
    int linesPerPage_;
    QStringList lines_;  // the current entry's memo
    int part_ = 0;       // which page-full of it this row carries
};

// The report for a range, a condition (an SQL boolean expression, empty for
// none) and the school name, on the paper of the report page set-up
// (designed portrait). Every output reads the rows afresh.
ReportJob create(const ReportRange& range, const QString& condition, const QString& schoolName);
// The same with the process-wide range, hand-over text and school name.
ReportJob create();
}  // namespace TMediaSB
