#pragma once

#include "cli/databasecommand.h"

namespace CommandLine {

// "lanyi-media import FILE [...]": items (and their programmes) from a CSV
// or XLSX file, checked by the item rules, stored in one transaction; the
// rejected rows go to FILE's name + .rejects.csv. Asks nothing.
class Import : public DatabaseCommand {
public:
    QString name() const override { return QStringLiteral("import"); }
    QString summary() const override;

protected:
    QString usage() const override;
    QString description() const override;
    QString example() const override;
    QList<QCommandLineOption> commandOptions() const override;
    void checkArguments(const QCommandLineParser& parser) const override;
    // Adding items in the catalogue screen.
    QList<int> rightsNeeded(const QCommandLineParser&) const override { return {1000}; }
    QString task() const override { return QStringLiteral("导入资料"); }
    ExitCode work(const QCommandLineParser& parser, QTextStream& out) override;
};

}  // namespace CommandLine
