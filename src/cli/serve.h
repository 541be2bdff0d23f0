#pragma once

#include "cli/command.h"

namespace CommandLine {

// "lanyi-media serve": the readers' web catalogue until Ctrl+C or SIGTERM.
// It shows only what a reader may see, so it logs no operator in.
class Serve : public Command {
public:
    QString name() const override { return QStringLiteral("serve"); }
    QString summary() const override;

protected:
    QString usage() const override;
    QString description() const override;
    QString example() const override;
    QList<QCommandLineOption> options() const override;
    ExitCode execute(const QCommandLineParser& parser, QTextStream& out, QTextStream& err) override;
};

}  // namespace CommandLine
