/*
 * Turns ticked label-list entries into rows of three spine labels and passes them through the
 * lib_prtno work table. labelPlaces expands each entry into one place per copy after start - 1
 * blank places. makeLabelGrid cuts those places into rows of kLabelsPerRow, numbers the rows
 * upward from 1000000, and fills each label from splitCallNumber with every line cut by labelCell.
 * writeLabelGrid empties the table, inserts the rows and reads them back in sequence order, all
 * while the table is held.
 */
#include "print/labelgrid.h"

#include "core/gbk.h"
#include "data/query.h"
#include "data/worktable.h"
#include "print/itemselection.h"

namespace {
// Every sequence from here up to 8999999 has seven digits, so rows order the same by pt_no51
// whether it compares as text or as a number.
constexpr int kFirstSequence = 1000000;
constexpr int kCellBytes = 15;

const QString kLabelTable = QStringLiteral("lib_prtno");

QString column(int label, int line) {
    return QStringLiteral("pt_no%1%2").arg(label + 1).arg(line + 1);
}

// Only ASCII a-z change; full-width letters and Chinese text pass through untouched.
QString upperAsciiLetters(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return text;
}
}  // namespace

LabelText splitCallNumber(const QString& callNumber) {
    const QString s = upperAsciiLetters(callNumber);
    qsizetype slash = s.indexOf(QLatin1Char('/'));
    if (slash < 0) slash = s.size();
    const bool twoLetters =
        s.size() > 1 && s.at(1) >= QLatin1Char('A') && s.at(1) <= QLatin1Char('Z');
    LabelText text;
    text.line1 = s.left(twoLetters ? 2 : 1);
    const qsizetype from = text.line1.size();
    text.line2 = slash > from ? s.mid(from, slash - from) : QString();
    text.line3 = slash + 1 < s.size() ? s.mid(slash + 1) : QString();
    return text;
}

QString labelCell(const QString& text) {
    return Gbk::left(text, kCellBytes);
}

QStringList labelPlaces(const QStringList& tickedEntries, int start, int perSheet) {
    // Holds start - 1 null strings. A start of 0 or less gives no blanks; a start of 30 with 24
    // per sheet is clamped to 24, which gives 23 blanks.
    QStringList places(std::clamp(start, 1, perSheet) - 1);
    const qsizetype empty = places.size();
    for (const QString& entry : tickedEntries)
        for (int copy = ItemSelection::entryCopies(entry); copy > 0; --copy) places << entry;
    // Blanks with no label after them would otherwise still print one empty row.
    if (places.size() == empty) places.clear();
    return places;
}

QList<LabelRow> makeLabelGrid(const QStringList& tickedEntries, int start) {
    const int width = ItemSelection::keyWidth(ItemSelection::Kind::Labels);
    const QStringList places = labelPlaces(tickedEntries, start, kLabelsPerSheet);
    QList<LabelRow> rows;
    for (qsizetype place = 0; place < places.size(); ++place) {
        const qsizetype rowIndex = place / kLabelsPerRow;
        // A row is created as soon as any of its places comes up, blank or not, so leading blank
        // places still get a row and a sequence number.
        if (rows.size() <= rowIndex) {
            LabelRow row;
            row.sequence = QString::number(kFirstSequence + rows.size());
            rows << row;
        }
        if (places.at(place).isNull()) continue;
        const LabelText text =
            splitCallNumber(ItemSelection::entryCallNumber(places.at(place), width));
        auto& cells = rows[rowIndex].cells[place % kLabelsPerRow];
        cells[0] = labelCell(text.line1);
        cells[1] = labelCell(text.line2);
        if (!text.line3.isEmpty()) cells[2] = labelCell(text.line3);
    }
    return rows;
}

QList<LabelRow> writeLabelGrid(const QList<LabelRow>& rows) {
    QList<LabelRow> printed;
    withWorkTableHeld(kLabelTable, [&] {
        execSql({QStringLiteral("delete from lib_prtno")});
        Query insert;
        // The nine cell columns go label by label and line by line, then pt_no51; the binding loop
        // below must keep this order.
        insert.prepare(
            QStringLiteral("insert into lib_prtno (pt_no11,pt_no12,pt_no13,pt_no21,pt_no22,pt_no23,"
                           "pt_no31,pt_no32,pt_no33,pt_no51) values (?,?,?,?,?,?,?,?,?,?)"));
        for (const LabelRow& row : rows) {
            int position = 0;
            for (const auto& label : row.cells)
                for (const QString& cell : label)
                    insert.bind(position++, cell.isNull() ? QVariant() : QVariant(cell));
            insert.bind(position, row.sequence);
            insert.execPrepared();
        }
        Query read;
        read.setSql(
            {QStringLiteral("select * from lib_prtno"), QStringLiteral("order by pt_no51")});
        for (read.open(); !read.eof(); read.next()) {
            LabelRow row;
            row.sequence = read.text(QStringLiteral("pt_no51"));
            for (int label = 0; label < kLabelsPerRow; ++label)
                for (int line = 0; line < 3; ++line)
                    row.cells[label][line] = read.text(column(label, line));
            printed << row;
        }
    });
    return printed;
}
