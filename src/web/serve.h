#pragma once

#include <QHostAddress>
#include <QString>
#include <QTextStream>

// "lanyi-media serve": the readers' web catalogue until Ctrl+C or SIGTERM.
struct ServeOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8080;  // 0: any free port
    QString source;       // empty: the settings store's data source
};

// Says where it listens on out (one line) and logs one line per request.
// Returns the exit code; throws DbError when the catalogue cannot be read.
int serveReaders(const ServeOptions& options, QTextStream& out, QTextStream& err);
