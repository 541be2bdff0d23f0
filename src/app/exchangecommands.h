#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// "lanyi-media import FILE ..." and "lanyi-media export FILE ...": the
// catalogue into and out of spreadsheet files, without a window.
namespace CommandLine {

QString importUsage();
QString exportUsage();
// Exit 0: done; 1: a file or database error (nothing written); 2: wrong
// arguments; 3: rows were rejected (the others are in, the rejects file
// written; with --dry-run: rows would be rejected).
int runImport(const QStringList& arguments, QTextStream& out, QTextStream& err);
int runExport(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace CommandLine
