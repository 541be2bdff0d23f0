#pragma once

#include <QString>
#include <QStringList>

// Where the program's own files (the background picture, the help pages) lie:
// beside the program, as in the build tree, and in share/lanyi-media beside
// the bin folder the program was installed into, wherever that is.
QStringList programFileFolders(const QString& programFolder);

// The first of those folders that holds the file; without one, the path
// beside the program, so a message names where it was looked for.
QString programFile(const QString& relative, const QString& programFolder);
// The same for the running program.
QString programFile(const QString& relative);
