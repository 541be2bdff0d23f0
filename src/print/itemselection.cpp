/*
 * Builds, sorts and reads back the text entries of the item selection list. sortedEntry starts
 * each entry with a key of keyWidth GBK bytes made from the call number, so that comparing bytes
 * by rank sorts call numbers. sortEntries sorts entries by that byte order, and displayEntry then
 * turns the key back into the call number for display. candidateEntries runs selectionStatement,
 * keeps or repeats rows by mode and returns display entries. entryCopies, entryItemCode and
 * entryTitle parse those entries again, and applyListOperation changes the ticks beside them.
 */
#include "print/itemselection.h"

#include <algorithm>
#include <utility>

#include "core/gbk.h"
#include "data/query.h"
#include "print/reportrange.h"

namespace ItemSelection {

namespace {
constexpr int kTitleEnd = 48;

// Rank of one code-page byte in the buffer's order.
int rank(unsigned char c) {
    // The ranks run: blank, then "!", then "#", then other ASCII, digits, letters and bytes from
    // 0x80 up. Lower-case letters take the rank of their capitals, so "a" and "A" compare equal.
    if (c == ' ') return 0;
    if (c == '!') return 1;
    if (c == '#') return 2;
    if (c >= 0x80) return 6 * 256 + c;
    if (c >= '0' && c <= '9') return 4 * 256 + c;
    if (c >= 'a' && c <= 'z') return 5 * 256 + (c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return 5 * 256 + c;
    return 3 * 256 + c;
}

bool bytesLess(const QByteArray& a, const QByteArray& b) {
    return std::lexicographical_compare(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(),
        [](char x, char y) { return rank(uchar(x)) < rank(uchar(y)); });
}

// The text between open and the next close after it, or empty.
QString between(const QString& text, qsizetype from, const QString& open, const QString& close) {
    if (from < 0) return QString();
    const qsizetype start = from + open.size();
    const qsizetype stop = text.indexOf(close, start);
    return stop < 0 ? QString() : text.mid(start, stop - start);
}

bool onlyDigits(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
}  // namespace

int keyWidth(Kind kind) {
    return kind == Kind::Labels ? 20 : 18;
}

// A call number without "/" gets one at its end. When the part after it is all digits (or empty),
// "!" fills the key up to width in front of it. Because "!" ranks below every digit, "K825/9"
// (twelve "!") sorts before "K825/12" (eleven "!"). The slash then becomes a blank and the first
// dash becomes "#", both ranking below other ASCII.
QString callNumberKey(const QString& callNumber, int width) {
    QString c = callNumber.trimmed();
    if (!c.contains(QLatin1Char('/'))) c += QLatin1Char('/');
    const qsizetype slash = c.indexOf(QLatin1Char('/'));
    const QString a = c.left(slash + 1);
    const QString b = c.mid(slash + 1);
    QString key;
    if (onlyDigits(b)) {
        // When the call number is already width bytes or longer, fill is 0 and no "!" is added.
        const int fill = width - Gbk::length(c);
        key = a + QString(std::max(fill, 0), QLatin1Char('!')) + b;
    } else {
        key = Gbk::padRight(c, width);
    }
    key[key.indexOf(QLatin1Char('/'))] = QLatin1Char(' ');
    const qsizetype dash = key.indexOf(QLatin1Char('-'));
    if (dash >= 0) key[dash] = QLatin1Char('#');
    return key;
}

// Reverses callNumberKey on a sorted entry: blank to "/", "#" to "-", and "!" dropped. The trim
// removes the padding first, so "K825 !!!!!!!!!!!12" gives "K825/12".
QString decodeKey(const QString& sortedEntry, int width) {
    QString callNumber;
    for (const QChar c : Gbk::left(sortedEntry, width).trimmed()) {
        if (c == QLatin1Char(' '))
            callNumber += QLatin1Char('/');
        else if (c == QLatin1Char('#'))
            callNumber += QLatin1Char('-');
        else if (c != QLatin1Char('!'))
            callNumber += c;
    }
    return callNumber;
}

QString displayEntry(const QString& sortedEntry, int width) {
    // keyPart counts the characters that make up the first width bytes, so the rest of the entry
    // is kept exactly.
    const qsizetype keyPart = Gbk::left(sortedEntry, width).size();
    return Gbk::padRight(decodeKey(sortedEntry, width), width) + sortedEntry.mid(keyPart);
}

// For example, Labels, "K825/12", 2 copies, title "T" and code 7 give the 20-byte key, then "[ 2 ]
// T", padded to 48 bytes, then "...[7]".
QString sortedEntry(Kind kind, const QString& callNumber, int copies, const QString& title,
                    int itemCode) {
    QString line = callNumberKey(callNumber, keyWidth(kind));
    if (kind == Kind::Labels) line += QStringLiteral("[ %1 ] ").arg(copies);
    line += title.trimmed();
    return Gbk::padRight(line, kTitleEnd) + QStringLiteral("...[%1]").arg(itemCode);
}

bool entryLess(const QString& a, const QString& b) {
    return bytesLess(Gbk::encode(a), Gbk::encode(b));
}

// Each entry is encoded once instead of at every comparison. The stable sort keeps entries with
// equal keys in the order they were read.
void sortEntries(QStringList& entries) {
    QList<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(entries.size());
    for (const QString& entry : entries) keyed.append({Gbk::encode(entry), entry});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return bytesLess(x.first, y.first); });
    for (qsizetype i = 0; i < keyed.size(); ++i) entries[i] = keyed.at(i).second;
}

// Reads the call number back from a display entry, whose first width bytes hold the decoded,
// padded call number.
QString entryCallNumber(const QString& entry, int width) {
    return Gbk::left(entry, width).trimmed();
}

// Gives 0 when the entry has no "[ " or no " ]" after it.
int entryCopies(const QString& entry) {
    const QString open = QStringLiteral("[ ");
    return between(entry, entry.indexOf(open), open, QStringLiteral(" ]")).trimmed().toInt();
}

int entryItemCode(const QString& entry) {
    // The code closes the entry; a title may itself hold "...[".
    const QString open = QStringLiteral("...[");
    return between(entry, entry.lastIndexOf(open), open, QStringLiteral("]")).trimmed().toInt();
}

QString entryTitle(Kind kind, const QString& entry) {
    qsizetype from = Gbk::left(entry, keyWidth(kind)).size();
    if (kind == Kind::Labels) {
        const QString close = QStringLiteral(" ]");
        const qsizetype copies = entry.indexOf(close, entry.indexOf(QStringLiteral("[ ")));
        if (copies >= 0) from = copies + close.size();
    }
    const qsizetype code = entry.lastIndexOf(QStringLiteral("...["));
    // When no "...[" follows the start, the title runs to the end of the entry.
    return entry.mid(from, code < from ? -1 : code - from).trimmed();
}

SqlText selectionStatement(const Selection& selection) {
    switch (selection.mode) {
        case Mode::StandardNumber:
            return {QStringLiteral("select bm_code,bm_bookno,bm_name,bm_number,bm_bookid from "
                                   "lib_bianma "),
                    QStringLiteral("order by bm_bookno ")};
        case Mode::Date: {
            SqlText sql{
                QStringLiteral("select bm_code,bm_bookno,bm_name,bm_number,bm_date from "
                               "lib_bianma ")};
            for (const QString& line :
                 dateLines({selection.begin, selection.end}, QStringLiteral("where ")))
                sql << line;
            return sql << QStringLiteral("order by bm_bookno ");
        }
        // All and Prefix read every row; candidateEntries does the filtering.
        case Mode::All:
        case Mode::Prefix:
            break;
    }
    return {QStringLiteral("select bm_code,bm_bookno,bm_name,bm_number from lib_bianma "),
            QStringLiteral("order by bm_bookno ")};
}

QStringList candidateEntries(Kind kind, const Selection& selection, const Progress& progress) {
    Query q;
    q.setSql(selectionStatement(selection));
    q.open();
    const bool dateMode = selection.mode == Mode::Date;
    // In date mode the record count is not used: the bar runs to 100 and wraps back to 0 at 100.
    const int maximum = dateMode ? 100 : q.recordCount();
    int position = 20;
    if (progress) progress(position, maximum);

    QStringList conditions;
    for (const QString& condition : selection.conditions) conditions << condition.trimmed();

    QStringList entries;
    for (; !q.eof(); q.next()) {
        const QString callNumber = q.text(QStringLiteral("bm_bookno"));
        int matches = 1;
        // Each prefix the call number starts with counts once, so one row can appear several
        // times, and an empty prefix matches every row. In StandardNumber mode, each condition
        // equal to bm_bookid counts the same way.
        if (selection.mode == Mode::Prefix) {
            matches =
                int(std::count_if(conditions.cbegin(), conditions.cend(),
                                  [&](const QString& p) { return callNumber.startsWith(p); }));
        } else if (selection.mode == Mode::StandardNumber) {
            matches = int(conditions.count(q.text(QStringLiteral("bm_bookid"))));
        }
        if (matches > 0) {
            const QString entry = sortedEntry(
                kind, callNumber, q.integer(QStringLiteral("bm_number")),
                q.text(QStringLiteral("bm_name")), q.integer(QStringLiteral("bm_code")));
            for (int i = 0; i < matches; ++i) entries << entry;
        }
        ++position;
        if (dateMode && position >= 100) position = 0;
        if (progress) progress(position, maximum);
    }
    // The entries are sorted while they still hold the encoded key; the decoded display form does
    // not sort by call number.
    sortEntries(entries);
    for (QString& entry : entries) entry = displayEntry(entry, keyWidth(kind));
    return entries;
}

QString itemEntry(Kind kind, int itemCode) {
    Query q;
    q.setSql({QStringLiteral("select bm_code,bm_bookno,bm_name,bm_number from lib_bianma "),
              QStringLiteral("where bm_code=") + QString::number(itemCode)});
    q.open();
    // Gives an empty entry when no item has that code.
    if (q.eof()) return {};
    return displayEntry(sortedEntry(kind, q.text(QStringLiteral("bm_bookno")),
                                    q.integer(QStringLiteral("bm_number")),
                                    q.text(QStringLiteral("bm_name")), itemCode),
                        keyWidth(kind));
}

bool applyListOperation(QList<bool>& ticks, int current, ListOperation operation) {
    const bool partial = operation == ListOperation::Top || operation == ListOperation::Bottom ||
                         operation == ListOperation::NotTop ||
                         operation == ListOperation::NotBottom;
    // Top, Bottom, NotTop and NotBottom need a current row in range. Without one they return false
    // and leave the ticks unchanged.
    if (partial && (current < 0 || current >= ticks.size())) return false;
    switch (operation) {
        case ListOperation::All:
            std::fill(ticks.begin(), ticks.end(), true);
            return true;
        case ListOperation::NotAll:
            std::fill(ticks.begin(), ticks.end(), false);
            // NotAll is the only case that returns false after changing the ticks.
            return false;
        case ListOperation::Reverse:
            for (bool& tick : ticks) tick = !tick;
            return true;
        case ListOperation::Top:
            // The current row is included: with current 2 of five rows, rows 0 to 2 are ticked.
            std::fill(ticks.begin(), ticks.begin() + current + 1, true);
            return true;
        case ListOperation::Bottom:
            std::fill(ticks.begin() + current, ticks.end(), true);
            return true;
        case ListOperation::NotTop:
            std::fill(ticks.begin(), ticks.begin() + current + 1, false);
            return true;
        case ListOperation::NotBottom:
            std::fill(ticks.begin() + current, ticks.end(), false);
            return true;
    }
    return false;
}

}  // namespace ItemSelection
