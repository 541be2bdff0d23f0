#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "data/sqltext.h"
#include "print/reportrange.h"

class QSqlQuery;

// The entry text of the book-form catalogue, shared by the printed report
// (TMediaSB) and the text file: one entry per item with its title line, its
// figures, its summary and the numbered list of its programmes.
namespace BookForm {

// A column value as the entry text takes it: blanks and control characters
// removed at both ends (nothing else, so an ideographic space stays); null
// is empty.
QString T(const QVariant& value);

// One row of the selection, as read.
struct Entry {
    qint64 code = 0;
    QVariant type;
    QVariant bookno;
    QVariant bookid;
    QVariant name;
    QVariant author;
    QVariant publish;
    QVariant pdate;
    QVariant number;
    QVariant price;
    QVariant runningTime;
    QVariant link;
    QVariant date;
    QVariant summary;
};

// One programme of an entry, as read.
struct Programme {
    QVariant title;
    QVariant runningTime;
    QVariant link;
    QVariant summary;
};

// Reads a row of the selection through a column getter (a query, a report row).
Entry readEntry(const std::function<QVariant(const QString&)>& value);
Programme readProgramme(const QSqlQuery& query);

// The selection of the report and the text file: the report date range
// and the hand-over condition (empty for none).
SqlText selection(const ReportRange& range, const QString& handOver);
// The programmes of one entry, in the order the programme list shows them;
// prepared once, the item code bound as its one value.
SqlText programmeStatement();

// Title: name；author - publisher date, every separator written.
QString titleLine(const Entry& entry);
// Figures: price with two decimals, running time, count and the link when set.
QString figuresLine(const Entry& entry);
// The n-th programme (n from 1): three blanks, n, title, running time, link when set.
QString programmeLine(int n, const Programme& programme);
// A price as printed: exactly two decimals, to the nearest cent as the
// decimal digits stored read (2.675 gives 2.68); null is 0.00.
QString priceText(const QVariant& price);
// A whole number as printed; null is 0.
QString wholeText(const QVariant& number);

// A summary split into paragraphs: CR LF, a lone CR and a lone LF each end one.
QStringList paragraphs(const QString& summary);
// A summary with every line break written as CR LF.
QString withCrLf(const QString& summary);

inline constexpr int kLineBytes = 108;
inline const QString kSummaryPrefix = QStringLiteral("提要：");
inline const QString kContinuation = QStringLiteral("      ");

// Adds a paragraph to lines, cut into pieces of at most width GBK bytes on
// whole characters; the first piece follows prefix, every later piece (and
// every later paragraph) six blanks, which prefix holds afterwards. An empty
// paragraph adds nothing.
void wrapParagraph(const QString& paragraph, QString& prefix, QStringList& lines,
                   int width = kLineBytes);

// The lines of the detail memo of the printed entry: the wrapped summary,
// "节目列表：", and each programme line with its wrapped summary.
QStringList detailLines(const Entry& entry, const QList<Programme>& programmes);

// The entry as the text file holds it, lines 1-7, every line ended by CR LF.
QString fileText(const Entry& entry, const QList<Programme>& programmes);

}  // namespace BookForm
