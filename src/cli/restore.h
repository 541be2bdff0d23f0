/*
 * Declares the restore command as a DatabaseCommand that needs right 9800, with its argument
 * checks and work defined in restore.cpp.
 */
#pragma once

#include "cli/databasecommand.h"

namespace CommandLine {

// "lanyi-media restore FILE --yes": a backup in place of the database.
class Restore : public DatabaseCommand {
public:
    QString name() const override { return QStringLiteral("restore"); }
    QString summary() const override;

protected:
    QString usage() const override;
    QString description() const override;
    QString example() const override;
    QList<QCommandLineOption> commandOptions() const override;
    void checkArguments(const QCommandLineParser& parser) const override;
    // The right is fixed: unlike report, the arguments do not change which right is needed.
    QList<int> rightsNeeded(const QCommandLineParser&) const override { return {9800}; }
    QString task() const override { return QStringLiteral("恢复数据库"); }
    ExitCode work(const QCommandLineParser& parser, QTextStream& out) override;
};

}  // namespace CommandLine
