/*
 * Turns --where texts of the form caption, comparison, value into SQL condition pieces by the
 * query builder's own SearchCondition rules. parse splits a text into three parts, matches the
 * caption against the fields the builder offers and the comparison against that field's operator
 * captions, and fills a SearchCondition::Choice. piece hands the choice to SearchCondition::append
 * and puts its result in parentheses. checkConditions runs these steps without the database, while
 * conditionSql first resolves list-kind ('B') values through the field's lookup query; every
 * refusal throws UsageError with the field list appended.
 */
#include "cli/itemconditions.h"

#include <QVector>
#include <algorithm>

#include "cli/exitcode.h"
#include "core/globals.h"
#include "data/query.h"
#include "data/searchcondition.h"

namespace CommandLine {

namespace {

struct Parsed {
    QueryField field;
    SearchCondition::Choice choice;
};

// Built once on first use and shared by parse, piece and conditionFieldList, so the index stored
// in a choice refers to the same list that append is given.
const QVector<QueryField>& fields() {
    static const QVector<QueryField> offered =
        SearchCondition::offeredFields(SearchCondition::catalogueQueryFields());
    return offered;
}

[[noreturn]] void refuse(const QString& text, const QString& why) {
    throw UsageError(QStringLiteral("--where \"%1\": %2\n%3").arg(text, why, conditionFieldList()));
}

// The first word of text from position at, and the position after the
// blanks that follow it.
QString word(const QString& text, qsizetype& at) {
    // For "媒体名称 包含 音乐" at 0 it returns the caption and leaves at on the second word; at the end of
    // the text it returns an empty string and at stays at text.size().
    const qsizetype begin = at;
    while (at < text.size() && !text[at].isSpace()) ++at;
    const QString found = text.mid(begin, at - begin);
    while (at < text.size() && text[at].isSpace()) ++at;
    return found;
}

Parsed parse(const QString& given) {
    const QString text = given.trimmed();
    qsizetype at = 0;
    const QString caption = word(text, at);
    const QString comparison = word(text, at);
    // The value is all the rest after the second word, so it may itself hold blanks; a missing
    // comparison or value comes out as an empty string, which the checks below refuse.
    const QString value = text.mid(at);
    Parsed parsed;
    // Position of the first field with exactly this caption; it equals the list size when none
    // matches, which is the refusal case on the next line.
    const qsizetype index =
        std::find_if(fields().begin(), fields().end(),
                     [&](const QueryField& f) { return f.caption == caption; }) -
        fields().begin();
    if (index == fields().size()) refuse(given, QStringLiteral("no such field"));
    parsed.field = fields().at(index);
    if (!SearchCondition::operatorCaptions(parsed.field.kind).contains(comparison))
        refuse(given, QStringLiteral("%1 takes no comparison \"%2\"").arg(caption, comparison));
    if (value.isEmpty()) refuse(given, QStringLiteral("no value"));
    SearchCondition::Choice& choice = parsed.choice;
    choice.fieldText = caption;
    choice.fieldIndex = int(index);
    choice.operatorText = comparison;
    choice.editText = value;
    // A date-kind field needs a real day: a text such as 2024-02-30 gives an invalid QDate and is
    // refused here, before any SQL is built.
    if (parsed.field.kind == u'D') {
        choice.date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!choice.date.isValid()) refuse(given, QStringLiteral("a day is written yyyy-mm-dd"));
    }
    return parsed;
}

// "code;name" of the lookup list entry whose code or name the value is.
QString lookupItem(const QueryField& field, const QString& value, const QString& given) {
    Query lookup;
    lookup.setSql(SearchCondition::splitLookup(field.lookup).statement);
    lookup.open();
    QStringList offered;
    for (; !lookup.eof(); lookup.next()) {
        const QString code = lookup.raw().value(0).toString().trimmed();
        const QString name = lookup.raw().value(1).toString().trimmed();
        if (value == code || value == name) return SearchCondition::lookupItem(code.toInt(), name);
        offered << code + QLatin1Char(' ') + name;
    }
    // No row matched: the refusal lists every row read, as code, a blank and name, joined with
    // commas.
    refuse(
        given,
        QStringLiteral("%1 is one of: %2").arg(field.caption, offered.join(QStringLiteral(", "))));
}

// append reports a problem as error text rather than by throwing, and a non-empty error becomes a
// UsageError here; the parentheses keep each condition grouped once several are joined with "and".
QString piece(const Parsed& parsed, const QString& given) {
    const SearchCondition::Appended added = SearchCondition::append(parsed.choice, fields());
    if (!added.error.isEmpty()) refuse(given, added.error);
    return QLatin1Char('(') + added.piece.trimmed() + QLatin1Char(')');
}

}  // namespace

QString conditionFieldList() {
    QString list = QStringLiteral(
        "--where takes \"FIELD COMPARISON VALUE\"; the fields and "
        "their comparisons:\n");
    for (const QueryField& field : fields())
        list += QStringLiteral("  %1  %2\n")
                    .arg(field.caption,
                         SearchCondition::operatorCaptions(field.kind).join(QLatin1Char(' ')));
    return list + QStringLiteral("  (a day as yyyy-mm-dd; a media type by its code or name)\n");
}

void checkConditions(const QStringList& texts) {
    for (const QString& text : texts) {
        Parsed parsed = parse(text);
        // A list value needs the database; any code stands in for the check.
        if (parsed.field.kind == u'B') parsed.choice.listItem = QStringLiteral("0;");
        // The returned piece is discarded; only whether append accepts the choice matters here.
        piece(parsed, text);
    }
}

QString conditionSql(const QStringList& texts) {
    QStringList pieces;
    for (const QString& text : texts) {
        Parsed parsed = parse(text);
        // The typed value is replaced by the matching "code;name" entry before append runs; two
        // texts give "(a) and (b)", and no texts give an empty string.
        if (parsed.field.kind == u'B')
            parsed.choice.listItem = lookupItem(parsed.field, parsed.choice.editText, text);
        pieces << piece(parsed, text);
    }
    return pieces.join(QStringLiteral(" and "));
}

}  // namespace CommandLine
