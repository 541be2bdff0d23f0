#include "app/startup.h"

#include <QApplication>
#include <QWidget>

#include "app/dbpara.h"
#include "app/mediamain.h"
#include "core/globals.h"
#include "core/qtchinese.h"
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
    if (started.dataModule && globals().handOver == QLatin1String("OK")) {
        started.window = std::make_unique<TMediaMain>();
    } else {
        started.dataModule.reset();
        started.window = std::make_unique<TDbPara>(
            nullptr, connectionSettingsOnly ? TDbPara::Opening::OnRequest
                                            : TDbPara::Opening::ConnectionFailed);
    }
    return started;
}

void prepareApplication() {
    QApplication::setOrganizationName(QStringLiteral("CorvaneSoft"));
    QApplication::setApplicationName(QStringLiteral("Media"));
    // No display name: desktop platforms append it to every window and message caption,
    // and the captions are the screens' own. The title leads the main window's caption.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/program.png")));
    installQtChinese();
}

int runProgram(int argc, char* argv[]) {
    QApplication app(argc, argv);
    prepareApplication();
    const bool settingsOnly = app.arguments().contains(QStringLiteral("--connection-settings"));
    StartedProgram started = startProgram(settingsOnly);
    started.window->show();
    return app.exec();
}
