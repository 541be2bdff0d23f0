#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/sqltext.h"

// The rules of the item selection list shared by the label and card
// dialogs: which items become candidates, how their entries read, the order
// they list in, and what is read back from a ticked entry. Widths count bytes
// of the Chinese double-byte code page.
namespace ItemSelection {

enum class Kind { Labels, Cards };
enum class Mode { All, StandardNumber, Prefix, Date };

// Width of the call-number column and of its sort key: 20 in the label
// dialog, 18 in the card dialog.
int keyWidth(Kind kind);

// The sort key of a call number: the number after the first "/" is
// right-aligned behind "!" padding so that /9 sorts before /10; the "/"
// becomes a blank and the first "-" a "#". Longer than width when the call
// number does not fit.
QString callNumberKey(const QString& callNumber, int width);
// The call number shown for a sorted entry, decoded from its first width bytes.
QString decodeKey(const QString& sortedEntry, int width);
// The entry as listed: the decoded call number padded to width, then the
// sorted entry after its first width bytes.
QString displayEntry(const QString& sortedEntry, int width);

// The sorted entry of one item: its key, the copy count (labels only), the
// title, blanks up to byte 48 and "...[" item code "]".
QString sortedEntry(Kind kind, const QString& callNumber, int copies, const QString& title,
                    int itemCode);

// Order of the sorting buffer: case-insensitive, blank before "!" before
// "#" before other symbols before digits before letters before Chinese text
// (in code-page order); equal entries keep their order.
bool entryLess(const QString& a, const QString& b);
void sortEntries(QStringList& entries);

// Read back from a listed entry.
QString entryCallNumber(const QString& entry, int width);
int entryCopies(const QString& entry);  // 0 when no digits stand there
int entryItemCode(const QString& entry);
// The title, as the entry holds it in full.
QString entryTitle(Kind kind, const QString& entry);

struct Selection {
    Mode mode = Mode::Date;
    QDate begin;
    QDate end;
    QStringList conditions;  // prefixes or whole standard numbers, in list order
};

SqlText selectionStatement(const Selection& selection);

// Reports the progress bar's position and maximum while rows are read.
using Progress = std::function<void(int position, int maximum)>;
// Runs the selection and returns the entries as listed, in shelf order.
QStringList candidateEntries(Kind kind, const Selection& selection, const Progress& progress = {});

// The entry of the item with this code as listed (a scanned item code), or
// empty when there is no such item.
QString itemEntry(Kind kind, int itemCode);

enum class ListOperation { All, NotAll, Reverse, Top, Bottom, NotTop, NotBottom };
// Applies one of the seven list buttons to the ticks (current: the highlighted
// entry, -1 for none). True when the output buttons are to be enabled.
bool applyListOperation(QList<bool>& ticks, int current, ListOperation operation);

}  // namespace ItemSelection
