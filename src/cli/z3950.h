#pragma once

#include "cli/command.h"

namespace CommandLine {

// "lanyi-media z3950 search": records from a Z39.50 server as MARCXML, for
// batch copy cataloguing. Works on no database, so logs no operator in.
class Z3950 : public Command {
public:
    QString name() const override { return QStringLiteral("z3950"); }
    QString summary() const override;

protected:
    QString usage() const override;
    QString description() const override;
    QString example() const override;
    QList<QCommandLineOption> options() const override;
    ExitCode execute(const QCommandLineParser& parser, QTextStream& out, QTextStream& err) override;
};

}  // namespace CommandLine
