#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "print/reportrange.h"

// The selection options of the reports and exports: the items chosen as the
// print dialogs choose them.
namespace CommandLine {

// --from --to --type --where --prefix --isbn --all --start --stock, each with its help.
QList<QCommandLineOption> selectionOptions();
// What the options mean, for a command's description.
QString selectionHelp();

// The selection options given, by name ("--from"), checked as they are read.
class Options {
public:
    Options() = default;
    // The selection options the parser found.
    static Options from(const QCommandLineParser& parser);

    bool has(const QString& name) const { return values_.contains(name); }
    // The value given last; values(): every value of a repeatable option, in order.
    QString value(const QString& name) const {
        return values_.value(name).value(values_.value(name).size() - 1);
    }
    QStringList values(const QString& name) const { return values_.value(name); }
    // The names given, each once.
    QStringList names() const { return names_; }
    // A yyyy-mm-dd date option (null when not given); throws UsageError.
    QDate date(const QString& name) const;
    // --from and --to as a report date range: neither means all dates, --to
    // defaults to today; throws UsageError.
    ReportRange range() const;
    // A whole number option; throws UsageError.
    qint64 number(const QString& name) const;
    // Every --where condition, joined with "and"; throws UsageError, DbError.
    QString condition() const;
    // The item condition of --type and --where together.
    QString itemCondition() const;
    // Throws UsageError for any option that is wrong whatever the database holds.
    void check() const;

    void set(const QString& name, const QString& value);

private:
    QHash<QString, QStringList> values_;
    QStringList names_;
};

}  // namespace CommandLine
