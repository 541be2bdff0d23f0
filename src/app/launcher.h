#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A program of the platform and the arguments that open the wanted page.
struct PlatformProgram {
    QString program;
    QStringList arguments;
};

// The platform's calculator and date-format page, in the order they are
// looked for.
QList<PlatformProgram> calculatorPrograms();
QList<PlatformProgram> dateFormatPrograms();

// Starts the first of the programs found in PATH, detached, and returns at
// once; false when none is there or it does not start.
bool startFirstAvailable(const QList<PlatformProgram>& programs);

// The help page "Help/Index.htm": in the working directory, else among the
// program's own files (beside it or in its share/lanyi-media). Empty when
// none has it.
QString helpPagePath();
class QWidget;
// Opens the help page in the program's help window; says so when it is missing.
void openHelpPage(QWidget* owner);
// The platform's printer and page set-up dialog for the default printer.
void openPrinterSetup(QWidget* owner);
