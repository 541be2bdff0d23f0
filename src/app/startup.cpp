#include "app/startup.h"

#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QTextStream>
#include <QWidget>
#include <cstdio>

#include "app/dbpara.h"
#include "app/mediamain.h"
#include "cli/commands.h"
#include "core/dberror.h"
#include "core/flash.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/qtchinese.h"
#include "data/libdm.h"
#include "reports/printerpaper.h"

namespace {

// Connects LibDB with the splash window shown; null when the connection fails,
// whose reason goes to the log (the settings dialog that follows explains what
// to check, without the reason).
std::unique_ptr<TLibDM> connectWithSplash() {
    std::unique_ptr<TFlash> splash;
    try {
        auto dataModule = std::make_unique<TLibDM>(
            [&splash] {
                splash = std::make_unique<TFlash>();
                splash->showNow();
            },
            nullptr,
            [&splash](const QString& text) {
                if (!splash) return;
                splash->lbView->setText(text);
                splash->lbView->adjustSize();
                splash->showNow();
            });
        qCInfo(lcStartup).noquote()
            << "connected to" << withoutSecrets(dataModule->dataSourceName());
        return dataModule;
    } catch (const DbError& e) {
        qCWarning(lcStartup).noquote() << "database connection failed:" << e.text();
    } catch (const std::exception& e) {
        qCWarning(lcStartup).noquote() << "database connection failed:" << e.what();
    }
    return nullptr;
}

}  // namespace

StartedProgram startProgram(bool connectionSettingsOnly) {
    StartedProgram started;
    if (!connectionSettingsOnly) started.dataModule = connectWithSplash();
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
    usePrinterPaper();
}

int runProgram(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::isCommandLine(arguments)) {
        // Batch work opens no window and needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Its stderr carries its own messages only, not the platform's notices.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                fprintf(stderr, "%s\n", qPrintable(text));
        });
        QApplication app(argc, argv);
        prepareApplication();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return CommandLine::run(app.arguments(), out, err);
    }
    QApplication app(argc, argv);
    prepareApplication();
    installLogging(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const bool settingsOnly = app.arguments().contains(QStringLiteral("--connection-settings"));
    StartedProgram started = startProgram(settingsOnly);
    started.window->show();
    return app.exec();
}
