#include "app/launcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "core/programfiles.h"

QList<PlatformProgram> calculatorPrograms() {
#ifdef Q_OS_WIN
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

QList<PlatformProgram> printerSettingsPrograms() {
#ifdef Q_OS_WIN
    return {{"RunDLL.exe", {"Shell32.DLL,Control_RunDLL"}}};
#else
    return {{"system-config-printer", {}},
            {"gnome-control-center", {"printers"}},
            {"kcmshell6", {"kcm_printer_manager"}},
            {"kcmshell5", {"kcm_printer_manager"}}};
#endif
}

bool startFirstAvailable(const QList<PlatformProgram>& programs) {
    for (const PlatformProgram& candidate : programs) {
        const QString path = QStandardPaths::findExecutable(candidate.program);
        if (!path.isEmpty()) return QProcess::startDetached(path, candidate.arguments);
    }
    return false;
}

QString helpPagePath() {
    const QString relative = QStringLiteral("Help/Index.htm");
    const QStringList folders = QStringList{QDir::currentPath()} +
                                programFileFolders(QCoreApplication::applicationDirPath());
    for (const QString& folder : folders) {
        const QFileInfo page(QDir(folder).filePath(relative));
        if (page.isFile()) return page.absoluteFilePath();
    }
    return QString();
}

void openHelpPage() {
    const QString page = helpPagePath();
    if (!page.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}
