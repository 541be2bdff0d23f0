#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "cli/databasecommand.h"
#include "cli/selection.h"
#include "print/reportjob.h"

namespace CommandLine {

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
    // The rights of which the operator needs one: those under which the main
    // window offers the report.
    QList<int> rights = {1000, 8000};
};

const QList<ReportCommand>& reportCommands();

// "lanyi-media report NAME (--pdf FILE | --text FILE) [options]".
class Report : public DatabaseCommand {
public:
    QString name() const override { return QStringLiteral("report"); }
    QString summary() const override;

protected:
    QString usage() const override;
    QString description() const override;
    QString example() const override;
    QList<QCommandLineOption> commandOptions() const override;
    void checkArguments(const QCommandLineParser& parser) const override;
    QList<int> rightsNeeded(const QCommandLineParser& parser) const override;
    QString task() const override { return QStringLiteral("打印报表"); }
    ExitCode work(const QCommandLineParser& parser, QTextStream& out) override;
};

}  // namespace CommandLine
