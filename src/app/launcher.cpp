/*
 * Starts platform helper programs and opens the help and printer dialogs for the main window's
 * commands. Each program list gives candidates in search order, and startFirstAvailable runs the
 * first one found in PATH. The help page is searched in the working directory first, then in the
 * program's own folders; a missing page produces a message instead of a window.
 */
#include "app/launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "app/helpwindow.h"
#include "core/messages.h"
#include "core/modal.h"
#include "core/programfiles.h"

QList<PlatformProgram> calculatorPrograms() {
#ifdef Q_OS_WIN
    // Each entry pairs an executable with the arguments that open the wanted page; an empty list
    // starts the program plainly.
    return {{"CALC.EXE", {}}};
#else
    return {{"gnome-calculator", {}}, {"kcalc", {}},         {"galculator", {}},
            {"mate-calc", {}},        {"qalculate-gtk", {}}, {"xcalc", {}}};
#endif
}

QList<PlatformProgram> dateFormatPrograms() {
#ifdef Q_OS_WIN
    return {{"RunDLL32.exe", {"Shell32.dll,Control_RunDLL", "Intl.cpl,,4"}}};
#else
    return {{"gnome-control-center", {"region"}},
            {"kcmshell6", {"kcm_regionandlang"}},
            {"kcmshell5", {"formats"}},
            {"mate-time-admin", {}}};
#endif
}

bool startFirstAvailable(const QList<PlatformProgram>& programs) {
    for (const PlatformProgram& candidate : programs) {
        const QString path = QStandardPaths::findExecutable(candidate.program);
        // Only the first candidate found is tried. If it is present but fails to start, the result
        // is false and later candidates are not attempted. For example, on Linux with no
        // gnome-calculator but kcalc installed, kcalc is started.
        if (!path.isEmpty()) return QProcess::startDetached(path, candidate.arguments);
    }
    return false;
}

QString helpPagePath() {
    const QString relative = QStringLiteral("Help/Index.htm");
    // The working directory comes before the program folders, so a Help folder where the program
    // is run takes precedence.
    const QStringList folders = QStringList{QDir::currentPath()} +
                                programFileFolders(QCoreApplication::applicationDirPath());
    for (const QString& folder : folders) {
        const QFileInfo page(QDir(folder).filePath(relative));
        if (page.isFile()) return page.absoluteFilePath();
    }
    return QString();
}

void openHelpPage(QWidget* owner) {
    const QString page = helpPagePath();
    if (page.isEmpty()) {
        Messages::info(QStringLiteral("提示信息"),
                       QStringLiteral("帮助文件Help/Index.htm不存在！"));
        return;
    }
    // The window lives on the stack, so it exists only for the length of Modal::show.
    THelpWindow help(page, owner);
    Modal::show(help);
}

void openPrinterSetup(QWidget* owner) {
    QPrinter printer;
    QPageSetupDialog setup(&printer, owner);
    setup.setWindowTitle(QStringLiteral("打印机设置"));
    Modal::show(setup);
}
