#pragma once

#include "cli/databasecommand.h"

namespace CommandLine {

// "lanyi-media export FILE [...]": the items of a report selection and
// their programmes, to CSV (a second file for the programmes) or XLSX (a
// second sheet).
class Export : public DatabaseCommand {
public:
    QString name() const override { return QStringLiteral("export"); }
    QString summary() const override;

protected:
    QString usage() const override;
    QString description() const override;
    QString example() const override;
    QList<QCommandLineOption> commandOptions() const override;
    void checkArguments(const QCommandLineParser& parser) const override;
    // Those under which the main window lists and prints the catalogue.
    QList<int> rightsNeeded(const QCommandLineParser&) const override { return {1000, 8000}; }
    QString task() const override { return QStringLiteral("导出资料"); }
    ExitCode work(const QCommandLineParser& parser, QTextStream& out) override;
};

}  // namespace CommandLine
