#include "app/startup.h"

#include <QApplication>
#include <QWidget>

#include "core/globals.h"
#include "data/libdm.h"

StartedProgram startProgram(bool connectionSettingsOnly) {
    StartedProgram started;
    if (!connectionSettingsOnly) {
        try {
            started.dataModule = std::make_unique<TLibDM>();
        } catch (...) {
            // The settings dialog explains what to check; the error itself is not shown.
            started.dataModule.reset();
        }
    }
    return started;
}

int runProgram(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("CorvaneSoft"));
    QApplication::setApplicationName(QStringLiteral("Media"));
    QApplication::setApplicationDisplayName(QStringLiteral("澜驿影音资料管理系统"));
    const bool settingsOnly = app.arguments().contains(QStringLiteral("--connection-settings"));
    StartedProgram started = startProgram(settingsOnly);
    if (!started.window) return 1;
    started.window->show();
    return app.exec();
}
