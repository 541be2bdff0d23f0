#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTime>
#include <memory>

#include "cli/commands.h"
#include "core/clock.h"
#include "data/libdm.h"
#include "support/testsupport.h"

// The command line run in this process as from a shell, on an embedded
// database with the operator "op" (right 1000) and an owner-only password
// file; the clock pinned to 2024-03-01 10:00. Holds what the last run
// printed.
class CommandLineRun {
public:
    CommandLineRun() {
        Clock::pin(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
        world.writeSettings(QStringLiteral("sqlite:") + world.dir() + QStringLiteral("/media.db"));
        dm_ = std::make_unique<TLibDM>();
        addOperator(QStringLiteral("op"), QStringLiteral("secret"), {1000});
        passwordFile_ =
            writePasswordFile(world.dir() + QStringLiteral("/op.pass"), QStringLiteral("secret"));
    }
    ~CommandLineRun() {
        dm_.reset();
        Clock::unpin();
    }
    CommandLineRun(const CommandLineRun&) = delete;
    CommandLineRun& operator=(const CommandLineRun&) = delete;

    // The exit code; login adds "--user op --password-file FILE". The
    // command connects on its own, so the test's connection is closed
    // meanwhile and opened again after.
    int run(const QStringList& arguments, bool login = true) {
        out.clear();
        err.clear();
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        dm_.reset();
        const QStringList user = login
                                     ? QStringList{QStringLiteral("--user"), QStringLiteral("op"),
                                                   QStringLiteral("--password-file"), passwordFile_}
                                     : QStringList{};
        const int exitCode = CommandLine::run(
            QStringList{QStringLiteral("lanyi-media")} + arguments + user, outStream, errStream);
        dm_ = std::make_unique<TLibDM>();
        return exitCode;
    }

    TestWorld world;
    QString out;
    QString err;

private:
    std::unique_ptr<TLibDM> dm_;
    QString passwordFile_;
};
