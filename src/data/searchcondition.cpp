/*
 * Turns one choice in the query builder into a piece of SQL condition and the line the operator
 * sees. `append` checks the choice in a fixed order, then builds the piece by field kind: date
 * ranges from `datePiece`, a list code, a checked number, or a text comparison. For `包含` on text
 * fields, `containsCondition` picks a route by dialect and by how long the trimmed text is: the
 * PostgreSQL trigram index, the short-fragment grams, or the embedded database's text index and
 * term list. Each route keeps the plain like as the last filter, so the rows found are exactly the
 * like's. The field list, operator captions and connective boxes the dialog shows are also defined
 * here.
 */
#include "data/searchcondition.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include "data/fragmentterms.h"
#include "data/libdm.h"
#include "data/sqltext.h"

namespace SearchCondition {

namespace {

// One operator caption with its SQL text; `operatorSql` looks a caption up by exact match in
// `kOperators`.
struct Operator {
    const char16_t* caption;
    const char* sql;
};

// Captions as the operator sees them and the text written into the condition.
constexpr Operator kOperators[] = {
    {u"等于", " = "},        {u"大于", " > "},    {u"小于", " < "},    {u"大于或等于", " >= "},
    {u"小于或等于", " <= "}, {u"不等于", " <> "}, {u"包含", " like "},
};

// These must spell the same captions as `kOperators`: `operatorCaptions` offers these strings, and
// one `operatorSql` cannot find makes `append` refuse it as a wrong operator.
const QString kEqual = QStringLiteral("等于");
const QString kNotEqual = QStringLiteral("不等于");
const QString kLess = QStringLiteral("小于");
const QString kGreater = QStringLiteral("大于");
const QString kLessOrEqual = QStringLiteral("小于或等于");
const QString kGreaterOrEqual = QStringLiteral("大于或等于");
const QString kContains = QStringLiteral("包含");

// The date as 'yyyy-MM-dd' in single quotes, written straight into the condition as a literal.
QString day(const QDate& date) {
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

// Accepts an optional sign with digits and an optional fraction, or a leading point: "12", "-3."
// and ".5" pass; "1e3", "" and " 5" fail, so `append` trims first.
bool isNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

// A refusal leaves `display` and `piece` empty; only `error` and `focus` are set.
Appended refuse(const QString& message, Focus focus) {
    Appended refused;
    refused.error = message;
    refused.focus = focus;
    return refused;
}

}  // namespace

// An exact, case-sensitive match on the column name.
bool comparesWithoutCase(const QString& column) {
    return column == QLatin1String("bm_bookno") || column == QLatin1String("bm_bookid");
}

// For bm_bookno with " = " and "ab" this gives upper(bm_bookno) = upper(...) around the
// `sqlQuote`d value; any other column compares plainly.
QString textComparison(const QString& column, const QString& sqlOperator, const QString& value) {
    if (!comparesWithoutCase(column)) return column + sqlOperator + sqlQuote(value);
    return QStringLiteral("upper(") + column + QLatin1Char(')') + sqlOperator +
           QStringLiteral("upper(") + sqlQuote(value) + QLatin1Char(')');
}

QString likeEscape(const QString& value) {
    return likeLiteral(sqlEscape(value));
}

// The plain like that each indexed route below repeats as its final test.
QString containsCondition(const QString& column, const QString& value) {
    return column + QStringLiteral(" like '%") + likeEscape(value) + QStringLiteral("%' escape '") +
           QLatin1Char(kLikeEscape) + QLatin1Char('\'');
}

namespace {

// The catalogue list reads its rows in pages of this many (ItemListModel).
constexpr int kCataloguePageRows = 256;

// The trigram indexes of an embedded database: the indexed column, its
// index, the column whose values are the index's row ids, and the index's
// term list.
struct TextIndex {
    const char* column;
    const char* table;
    const char* rowId;
    // Only `kTextIndexes` sets `terms`; `throughTermList` is reached only with those entries, so
    // it never reads a null here.
    const char* terms = nullptr;
};
// Five catalogue columns share one text table; the column name alone picks the entry.
constexpr TextIndex kTextIndexes[] = {
    {"bm_name", "lib_bianma_text", "bm_code", "lib_bianma_terms"},
    {"bm_author", "lib_bianma_text", "bm_code", "lib_bianma_terms"},
    {"bm_subject", "lib_bianma_text", "bm_code", "lib_bianma_terms"},
    {"bm_bookid", "lib_bianma_text", "bm_code", "lib_bianma_terms"},
    {"bm_bookno", "lib_bianma_text", "bm_code", "lib_bianma_terms"},
    {"jm_title", "lib_jiemu_text", "jm_id", "lib_jiemu_terms"},
};
// Shorter texts have no trigram to look up.
constexpr qsizetype kShortestIndexed = 3;

// The PostgreSQL trigram indexes (pg_trgm): the indexed column, its table
// and that table's key.
constexpr TextIndex kTrigramIndexes[] = {
    {"bm_name", "lib_bianma", "bm_code"},
    {"jm_title", "lib_jiemu", "jm_id"},
};

// The rows the trigram index finds, gathered first: left to itself the
// planner walks the title index in list order and tests every row against
// the pattern, seconds on a large catalogue when the matches sort late.
QString throughTrigramIndex(const QString& column, const QString& like) {
    // The column is matched without regard to case; a column with no trigram entry falls through
    // and gets the like unchanged.
    for (const TextIndex& index : kTrigramIndexes) {
        if (column.compare(QLatin1String(index.column), Qt::CaseInsensitive) != 0) continue;
        const QString key = QLatin1String(index.rowId);
        // For bm_name this reads (bm_code = any(array(select bm_code from lib_bianma where LIKE))
        // and LIKE): the subquery gathers the keys, and the outer like keeps the result exact.
        return QStringLiteral("(%1 = any(array(select %1 from %2 where %3)) and %3)")
            .arg(key, QLatin1String(index.table), like);
    }
    return like;
}

// Asks the program's connection whether a fragment is rare. A question that
// fails leaves the search to the plain like, which meets the same fault and
// reports it as any list's query does.
bool isRare(const QString& question, const QVariantList& values) {
    // The question always goes through the program's own connection, whatever connection the list
    // itself uses.
    QSqlQuery q(TLibDM::LibDB());
    // A statement that cannot be prepared counts as "not rare", so the caller keeps the plain
    // like.
    if (!q.prepare(question)) return false;
    for (const QVariant& value : values) q.addBindValue(value);
    return q.exec() && q.next() && q.value(0).toBool();
}

// A rare fragment of one or two characters: its rows looked up through the
// term list. A frequent one is left to the list's walk in its order, which
// meets a page of matches soon.
std::optional<QString> throughTermList(const TextIndex& index, const QString& text,
                                       const QString& like) {
    // No indexed form means no term to look up, and the caller falls back to the plain like.
    const std::optional<QString> folded = FragmentTerms::indexedForm(text);
    if (!folded) return std::nullopt;
    const QString terms = QLatin1String(index.terms);
    const QString column = QLatin1String(index.column);
    // Binds the folded fragment twice and then the column name, in the order of the placeholders
    // `rareInTerms` writes.
    if (!isRare(FragmentTerms::rareInTerms(terms, true, kCataloguePageRows),
                {*folded, *folded, column}))
        return std::nullopt;
    // Row ids come from the term-list rows in the fragment's term range for this column only; the
    // like then decides.
    return QStringLiteral("(%1 in (select doc from %2 where %3 and col = %4) and %5)")
        .arg(QLatin1String(index.rowId), terms, FragmentTerms::termRange(sqlQuote(*folded)),
             sqlQuote(column), like);
}

// The same on PostgreSQL, through the index of characters and pairs; the
// rows are gathered first for the reason throughTrigramIndex gives.
std::optional<QString> throughShortGrams(const QString& column, const QString& text,
                                         const QString& like) {
    const std::optional<QString> folded = FragmentTerms::indexedForm(text);
    if (!folded) return std::nullopt;
    for (const TextIndex& index : kTrigramIndexes) {
        if (column.compare(QLatin1String(index.column), Qt::CaseInsensitive) != 0) continue;
        const QString table = QLatin1String(index.table);
        const QString indexed = QLatin1String(index.column);
        // The list walks the item titles in its order, not the programmes'.
        const QString question = indexed == QLatin1String("bm_name")
                                     ? FragmentTerms::rareInTitles(kCataloguePageRows)
                                     : FragmentTerms::rareInGrams(table, indexed);
        if (!isRare(question, {*folded})) return std::nullopt;
        // Same shape as the trigram route, with both the grams test and the like inside the
        // subquery and the like again outside.
        return QStringLiteral("(%1 = any(array(select %1 from %2 where %3 and %4)) and %4)")
            .arg(QLatin1String(index.rowId), table,
                 FragmentTerms::gramsContain(indexed, sqlQuote(*folded)), like);
    }
    return std::nullopt;
}

}  // namespace

// Length is counted in code points (`toUcs4`), so a character outside the BMP counts as one; "ab"
// gives 2, below 3, so it is short. The index routes use the trimmed text, but the like uses the
// value as typed.
QString containsCondition(const QString& column, const QString& value, const Dialect& dialect) {
    const QString like = containsCondition(column, value);
    QString text = value.trimmed();
    const bool shortText = text.toUcs4().size() < kShortestIndexed;
    if (dialect.kind() == Dialect::Kind::Postgres) {
        // Text of three or more characters on PostgreSQL always takes the trigram route, whether
        // or not the short-fragment indexes exist.
        if (!shortText) return throughTrigramIndex(column, like);
        if (!dialect.hasShortFragmentIndexes()) return like;
        return throughShortGrams(column, text, like).value_or(like);
    }
    // Every other dialect uses the text index only when `hasTextIndexes` says it is there.
    if (!dialect.hasTextIndexes()) return like;
    for (const TextIndex& index : kTextIndexes) {
        if (column.compare(QLatin1String(index.column), Qt::CaseInsensitive) != 0) continue;
        if (shortText) return throughTermList(index, text, like).value_or(like);
        // One phrase, every character standing for itself.
        const QString phrase = column + QStringLiteral(" : \"") +
                               text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                               QLatin1Char('"');
        const QString table = QLatin1String(index.table);
        return QStringLiteral("(%1 in (select rowid from %2 where %2 match %3) and %4)")
            .arg(QLatin1String(index.rowId), table, sqlQuote(phrase), like);
    }
    return like;
}

// The empty last entry ends the list for `offeredFields`. Kind 'B' carries its lookup as
// "database;statement", which `splitLookup` cuts apart.
QVector<QueryField> catalogueQueryFields() {
    const QChar text('C');
    return {
        {QStringLiteral("bm_bookno"), QStringLiteral("索取号"), text, QString()},
        {QStringLiteral("bm_bookid"), QStringLiteral("标准编号"), text, QString()},
        {QStringLiteral("bm_jiezhi"), QStringLiteral("媒体类型"), QChar('B'),
         QStringLiteral("LibDB;select jz_id,jz_type from lib_jiezhilx order by jz_id")},
        {QStringLiteral("bm_name"), QStringLiteral("媒体名称"), text, QString()},
        {QStringLiteral("bm_date"), QStringLiteral("编目日期"), QChar('D'), QString()},
        {QStringLiteral("bm_author"), QStringLiteral("责任者"), text, QString()},
        {QStringLiteral("bm_publish"), QStringLiteral("出版者"), text, QString()},
        {QStringLiteral("bm_subject"), QStringLiteral("主题词"), text, QString()},
        {QString(), QString(), QChar(), QString()},
    };
}

QVector<QueryField> offeredFields(const QVector<QueryField>& fields) {
    QVector<QueryField> offered;
    for (const QueryField& field : fields) {
        // Stops at the first entry without a column, or once `kMaxFields` are taken, whichever
        // comes first.
        if (field.column.isEmpty() || offered.size() == kMaxFields) break;
        offered << field;
    }
    return offered;
}

QString operatorSql(const QString& caption) {
    for (const Operator& op : kOperators)
        if (caption == QStringView(op.caption)) return QString::fromLatin1(op.sql);
    return QString();
}

QStringList defaultOperatorCaptions() {
    return {kEqual, kGreater, kLess, kGreaterOrEqual, kLessOrEqual, kNotEqual};
}

// Text fields get equality and `包含`; 'O' and 'B' get equality only; every other kind, dates and
// numbers included, gets the six comparisons.
QStringList operatorCaptions(QChar kind) {
    if (kind == u'C') return {kEqual, kNotEqual, kContains};
    if (kind == u'O' || kind == u'B') return {kEqual, kNotEqual};
    return defaultOperatorCaptions();
}

ValueControl valueControlFor(QChar kind) {
    if (kind == u'D') return ValueControl::Date;
    if (kind == u'B') return ValueControl::List;
    return ValueControl::Edit;
}

QStringList connectiveCaptions() {
    return {QStringLiteral("并且"), QStringLiteral("或者")};
}

// Any index other than 1, including -1 for no choice, writes " and ".
QString connectiveSql(int index) {
    return index == 1 ? QStringLiteral(" or ") : QStringLiteral(" and ");
}

LookupSource splitLookup(const QString& source) {
    const qsizetype at = source.indexOf(QLatin1Char(';'));
    // Without a semicolon the whole source is the database name and the statement is empty.
    if (at < 0) return {source, QString()};
    return {source.left(at), source.mid(at + 1)};
}

QString lookupItem(int code, const QString& name) {
    return QString::number(code).trimmed() + QLatin1Char(';') + name;
}

// Each operator becomes a bound on d or on the day after, so any time within d counts as that day:
// 大于 becomes >= next, and 小于或等于 becomes < next.
QString datePiece(const QString& column, const QString& operatorCaption, const QDate& date) {
    const QString d = day(date);
    const QString next = day(date.addDays(1));
    if (operatorCaption == kEqual)
        return QLatin1Char('(') + column + QStringLiteral(">=") + d + QStringLiteral("  and ") +
               column + QLatin1Char('<') + next + QStringLiteral(") ");
    if (operatorCaption == kNotEqual)
        return QLatin1Char('(') + column + QLatin1Char('<') + d + QStringLiteral("  or ") + column +
               QStringLiteral(">=") + next + QStringLiteral(") ");
    if (operatorCaption == kLess) return column + QStringLiteral(" < ") + d + QLatin1Char(' ');
    if (operatorCaption == kGreater) return column + QStringLiteral(">=") + next + QLatin1Char(' ');
    if (operatorCaption == kLessOrEqual) return column + QLatin1Char('<') + next + QLatin1Char(' ');
    if (operatorCaption == kGreaterOrEqual)
        return column + QStringLiteral(">=") + d + QLatin1Char(' ');
    return QString();
}

// The checks run in a fixed order: an unknown typed operator is reported before an empty
// connective, field or operator, and each refusal sends the focus to its own control.
Appended append(const Choice& choice, const QVector<QueryField>& fields) {
    const QString caption = choice.operatorText.trimmed();
    const QString op = operatorSql(caption);
    if (!caption.isEmpty() && op.isEmpty())
        return refuse(QStringLiteral("操作符有错！"), Focus::Operator);
    if (choice.hasFirst && choice.connectiveText.trimmed().isEmpty())
        return refuse(QStringLiteral("逻辑符不能为空！"), Focus::Connective);
    if (choice.fieldText.trimmed().isEmpty() || choice.fieldIndex < 0 ||
        choice.fieldIndex >= fields.size())
        return refuse(QStringLiteral("字段不能为空！"), Focus::Field);
    if (caption.isEmpty()) return refuse(QStringLiteral("操作符不能为空！"), Focus::Operator);

    // Safe to index: `fieldIndex` was range-checked above.
    const QueryField& field = fields.at(choice.fieldIndex);
    // 包含 is a text match: on a day, a code or a number it would build a
    // comparison the database cannot run.
    if (caption == kContains && field.kind != u'C')
        return refuse(QStringLiteral("操作符有错！"), Focus::Operator);
    Appended added;
    QString value;
    switch (field.kind.unicode()) {
        case u'D':
            added.piece = datePiece(field.column, caption, choice.date);
            value = QStringLiteral(" ") + day(choice.date) + QLatin1Char(' ');
            break;
        case u'B': {
            const qsizetype at = choice.listItem.indexOf(QLatin1Char(';'));
            // A list item without a semicolon writes code 0.
            const QString code = at < 0 ? QStringLiteral("0") : choice.listItem.left(at);
            added.piece = field.column + op + code + QLatin1Char(' ');
            value = QStringLiteral(" \"") + choice.listItem + QLatin1Char('"');
            break;
        }
        case u'N': {
            const QString number = choice.editText.trimmed();
            // The number goes into the SQL unquoted, so only text that `isNumber` accepts gets
            // there.
            if (!isNumber(number))
                return refuse(QStringLiteral("%1必须是数字！").arg(field.caption), Focus::Value);
            added.piece = field.column + op + number + QLatin1Char(' ');
            value = QStringLiteral(" \"") + choice.editText + QLatin1Char('"');
            break;
        }
        default:
            // Covers text fields and any kind not handled above, such as 'O'. The untrimmed typed
            // text is passed on, and `containsCondition` trims it only for choosing an index.
            if (caption == kContains)
                added.piece = containsCondition(field.column, choice.editText, TLibDM::dialect()) +
                              QLatin1Char(' ');
            else
                added.piece = textComparison(field.column, op, choice.editText) + QLatin1Char(' ');
            value = QStringLiteral(" \"") + choice.editText + QLatin1Char('"');
            break;
    }
    // The display line repeats the captions as shown, not the SQL.
    added.display = choice.fieldText + QLatin1Char(' ') + choice.operatorText + value;
    // Only a comparison after the first gets the connective, on both the display line and the
    // piece.
    if (choice.hasFirst) {
        added.display = choice.connectiveText + QLatin1Char(' ') + added.display;
        added.piece = connectiveSql(choice.connectiveIndex) + added.piece;
    }
    return added;
}

}  // namespace SearchCondition
