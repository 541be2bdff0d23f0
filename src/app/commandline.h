#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <stdexcept>

#include "reports/reportjob.h"
#include "widgets/reportrange.h"

// The command line for batch work: "lanyi-media report NAME ..." and the
// other commands run without a window (on Qt's offscreen platform, so from
// cron or over ssh), write one line on stdout, and on any failure a message
// on stderr, a non-zero exit and no output file.
namespace CommandLine {

// Wrong arguments: the message says which and how.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// The selection options given to a report, checked against what it takes.
class Options {
public:
    bool has(const QString& name) const { return values_.contains(name); }
    // The value given last; values(): every value of a repeatable option, in order.
    QString value(const QString& name) const {
        return values_.value(name).value(values_.value(name).size() - 1);
    }
    QStringList values(const QString& name) const { return values_.value(name); }
    // A yyyy-mm-dd date option (null when not given); throws UsageError.
    QDate date(const QString& name) const;
    // --from and --to as a report date range: neither means all dates, --to
    // defaults to today; throws UsageError.
    ReportRange range() const;
    // --where as a report condition: one boolean expression (no statement
    // separator or comment outside quotes, balanced brackets); throws UsageError.
    QString condition() const;
    // A whole number option; throws UsageError.
    qint64 number(const QString& name) const;

    void set(const QString& name, const QString& value) { values_[name] << value; }

private:
    QHash<QString, QStringList> values_;
};

// One report of "lanyi-media report NAME". A report gives a PDF (pdf), a
// text file (text), or both; the command writes the file and says what it
// wrote.
struct ReportCommand {
    QString name;
    QString summary;      // one line for --help
    QString one, many;    // what one detail line is, for the line on stdout ("item", "items")
    QStringList options;  // the selection options it takes ("--from", "--all", ...)
    std::function<ReportJob(const Options&)> pdf;
    std::function<ReportWritten(const Options&, const QString& path)> text;
};

// One command: "report", "restore", ...
struct Command {
    QString name;
    QString usage;  // for --help, may span lines
    std::function<int(const QStringList& arguments, QTextStream& out, QTextStream& err)> run;
};

const QList<ReportCommand>& reportCommands();

// The item condition of --type and --where, as the dialogs hand it over.
QString itemCondition(const Options& o);
const QList<Command>& commands();

// Whether the program's arguments (the program name first) ask for the
// command line rather than the window.
bool isCommandLine(const QStringList& arguments);
// Runs it; returns the exit code.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

// The data source of the settings store, or --source: connected for the
// command's lifetime. Throws DbError or UsageError.
class Connection {
public:
    explicit Connection(const QString& sourceName);
    ~Connection();

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

}  // namespace CommandLine
