/*
 * Runs the readers' web catalogue as a command: it sets up logging, reads the school name, opens
 * the server (which may throw), listens, prints one line with the address, then runs the event
 * loop until a stop signal ends it.
 */
#include "web/serve.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "core/log.h"
#include "core/settingsstore.h"
#include "web/readerserver.h"
#include "web/stopsignals.h"

int serveReaders(const ServeOptions& options, QTextStream& out, QTextStream& err) {
    installLogging(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QString schoolName = SettingsStore().value(QStringLiteral("SCHOOLNAME")).trimmed();
    ReaderServer server(options.source, schoolName);
    for (const QString& warning : server.loginWarnings())
        qCWarning(lcWeb).noquote() << warning + QStringLiteral(
                                                    "。网上目录只需要读取权限，"
                                                    "请改用只能读取目录表的登录（见 README）。");
    const quint16 port = server.listen(options.address, options.port);
    // Port 0 means the address could not be taken; the command exits with code 1.
    if (port == 0) {
        err << QStringLiteral(
                   "lanyi-media: serve: 无法在 %1 的端口 %2 上提供服务（端口可能已被占用）")
                   .arg(options.address.toString())
                   .arg(options.port)
            << Qt::endl;
        return 1;
    }
    const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + options.address.toString() + QLatin1Char(']')
                             : options.address.toString();
    out << QStringLiteral("网上目录已启动：http://%1:%2/").arg(host).arg(port) << Qt::endl;
    qCInfo(lcWeb).noquote() << QStringLiteral("listening on http://%1:%2/").arg(host).arg(port);
    // Made just before exec, so SIGINT or SIGTERM quits the loop and the function returns
    // normally.
    const StopOnSignals stop;
    const int code = QCoreApplication::exec();
    qCInfo(lcWeb).noquote() << QStringLiteral("stopped");
    return code;
}
