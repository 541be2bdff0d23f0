#pragma once

#include <QStringList>
#include <QTextStream>
#include <memory>
#include <vector>

#include "cli/command.h"

// The command line for batch work: "lanyi-media COMMAND ..." runs without a
// window (on Qt's offscreen platform, so from cron or over ssh), writes one
// line on stdout, and on any failure a message on stderr, a non-zero exit
// and no output file.
namespace CommandLine {

// Every command, in the order help lists them.
const std::vector<std::unique_ptr<Command>>& commands();

// Whether the program's arguments (the program name first) ask for the
// command line rather than the window: any first word that is not an
// option, known command or not, and --help.
bool isCommandLine(const QStringList& arguments);
// Runs it; returns the exit code (ExitCode).
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace CommandLine
