/*
 * Defines the selection options shared by the reports and exports and the Options holder that
 * reads them. Options::from copies every selection option the parser found under its "--name" key,
 * storing "1" for a flag, and the accessors turn those strings into dates, a range, numbers and
 * SQL item conditions, throwing UsageError on bad text. check tests everything that needs no
 * database, while itemCondition can reach the database through conditionSql.
 */
#include "cli/selection.h"

#include "cli/exitcode.h"
#include "cli/itemconditions.h"
#include "core/clock.h"

namespace CommandLine {

QList<QCommandLineOption> selectionOptions() {
    using O = QCommandLineOption;
    // Long names only; from() puts "--" before the first name, so these are stored as "--from",
    // "--to" and so on.
    return {
        O(QStringLiteral("from"), QStringLiteral("first cataloguing day"),
          QStringLiteral("yyyy-mm-dd")),
        O(QStringLiteral("to"), QStringLiteral("last cataloguing day (default today)"),
          QStringLiteral("yyyy-mm-dd")),
        O(QStringLiteral("type"), QStringLiteral("media type code"), QStringLiteral("CODE")),
        O(QStringLiteral("where"),
          QStringLiteral("a condition of the query builder, e.g. '媒体名称 包含 音乐' "
                         "(repeatable, joined with \"and\")"),
          QStringLiteral("CONDITION")),
        O(QStringLiteral("prefix"), QStringLiteral("call numbers beginning so (repeatable)"),
          QStringLiteral("TEXT")),
        O(QStringLiteral("isbn"), QStringLiteral("a whole standard number (repeatable)"),
          QStringLiteral("TEXT")),
        O(QStringLiteral("all"), QStringLiteral("every item")),
        O(QStringLiteral("start"), QStringLiteral("the first label place on the sheet, from 1"),
          QStringLiteral("N")),
        O(QStringLiteral("stock"),
          QStringLiteral("the label sheet of barcode labels (default 3x8)"),
          QStringLiteral("3x8|4x10")),
    };
}

QString selectionHelp() {
    return QStringLiteral(
               "Dates: --from and --to choose whole cataloguing days (neither: all dates).\n") +
           conditionFieldList();
}

Options Options::from(const QCommandLineParser& parser) {
    Options options;
    // Only the options in selectionOptions are collected; a command's own options such as --pdf
    // stay out of Options.
    for (const QCommandLineOption& option : selectionOptions()) {
        if (!parser.isSet(option)) continue;
        const QString name = QStringLiteral("--") + option.names().constFirst();
        // A flag has no value name and is stored as "1"; a valued option keeps each of its values
        // in command-line order.
        if (option.valueName().isEmpty())
            options.set(name, QStringLiteral("1"));
        else
            for (const QString& value : parser.values(option)) options.set(name, value);
    }
    return options;
}

void Options::set(const QString& name, const QString& value) {
    // names_ keeps the order in which names first appear, each only once even when the option
    // repeats.
    if (!values_.contains(name)) names_ << name;
    values_[name] << value;
}

QDate Options::date(const QString& name) const {
    if (!has(name)) return QDate();
    const QDate date = QDate::fromString(value(name), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError(
            QStringLiteral("%1: \"%2\" is not a date yyyy-mm-dd").arg(name, value(name)));
    return date;
}

ReportRange Options::range() const {
    const QDate from = date(QStringLiteral("--from"));
    const QDate to = date(QStringLiteral("--to"));
    // --to alone is refused; --from alone runs to today.
    if (!from.isValid() && to.isValid())
        throw UsageError(QStringLiteral("--to needs --from (without both: all dates)"));
    // Neither date gives the empty range, which means all dates.
    if (!from.isValid()) return {};
    return {from, to.isValid() ? to : Clock::today()};
}

qint64 Options::number(const QString& name) const {
    bool ok = false;
    // Uses the last value given; text such as "12a" or an empty value fails toLongLong and is
    // refused.
    const qint64 n = value(name).toLongLong(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("%1: \"%2\" is not a whole number").arg(name, value(name)));
    return n;
}

// List-kind fields are looked up in the database here, so check() does not call this.
QString Options::condition() const {
    return conditionSql(values(QStringLiteral("--where")));
}

// --type becomes an equality on bm_jiezhi, e.g. --type 3 with one --where gives "bm_jiezhi=3 and
// (…)"; with neither option the result is empty.
QString Options::itemCondition() const {
    QStringList pieces;
    if (has(QStringLiteral("--type")))
        pieces << QStringLiteral("bm_jiezhi=") + QString::number(number(QStringLiteral("--type")));
    const QString where = condition();
    if (!where.isEmpty()) pieces << where;
    return pieces.join(QStringLiteral(" and "));
}

void Options::check() const {
    // Each call is made only for its exception, and the results are dropped.
    range();
    if (has(QStringLiteral("--type"))) number(QStringLiteral("--type"));
    if (has(QStringLiteral("--start"))) number(QStringLiteral("--start"));
    // Conditions are checked without lookups here; list values are resolved only when the report
    // is built.
    checkConditions(values(QStringLiteral("--where")));
}

}  // namespace CommandLine
