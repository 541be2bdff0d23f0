// Times the catalogue screen on a large database (an embedded file made by
// gen_catalogue, or a PostgreSQL URI holding the same data): opening, fast
// searches by title fragment, a save in modify mode with its reload and
// re-locate, and the move to the last row. Beside each step, the same
// statements through the same index by the database's own tool (sqlite3 or
// psql), its start included.
//
// CPU times: this process's for the program's steps, the tool's for its
// lines (the machine may be shared).
//
//   bench_catalogue FILE | postgresql://user:password@host:port/db [--shots FOLDER]

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <algorithm>
#include <ctime>
#include <functional>

#include "benchsupport.h"
#include "benchtiming.h"
#include "catalogue/mediafind.h"
#include "catalogue/mediaman.h"
#include "core/digitcodec.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/settingsstore.h"
#include "data/libdm.h"

namespace {

constexpr int kRuns = 5;

// Runs the statements with the database's own tool, as one script; the CPU
// time is the tool's.
Timing byTool(const QString& source, const QString& script) {
    const bool server = source.startsWith(QLatin1String("postgresql://"));
    QList<double> walls;
    QList<double> cpus;
    for (int i = 0; i < kRuns; ++i) {
        const double cpuBefore = cpuMs(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        if (server)
            tool.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), source,
                                                QStringLiteral("-c"), script});
        else
            tool.start(QStringLiteral("sqlite3"), {source, script});
        tool.waitForFinished(-1);
        walls << timer.nsecsElapsed() / 1e6;
        cpus << cpuMs(RUSAGE_CHILDREN) - cpuBefore;
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls.at(kRuns / 2), cpus.at(kRuns / 2)};
}

void runAll(const QString& source) {
    constexpr double kTarget = 60;
    const bool server = source.startsWith(QLatin1String("postgresql://"));
    const QString key = TLibDM::dialect().titleSortColumn();
    const QString columns = QStringLiteral("select bm_code,bm_name from lib_bianma ");
    const QString first = columns + QStringLiteral("where bm_name is not null order by ") + key +
                          QStringLiteral(", bm_code limit 256;");
    const QString last = columns + QStringLiteral("where bm_name is not null order by ") + key +
                         QStringLiteral(" desc, bm_code desc limit 256;");
    const QString untitled =
        columns + QStringLiteral("where bm_name is null order by bm_code limit 256;");
    // The statement the program sends: through the trigram index, the term
    // list for a rare short fragment, or the walk in title order.
    const auto search = [&](const QString& text) {
        return columns + QStringLiteral("where ") +
               TLibDM::dialect().rewrite(fastCondition(FastField::Title, text)) +
               QStringLiteral(" and bm_name is not null order by ") + key +
               QStringLiteral(", bm_code limit 256;");
    };
    QSqlQuery lastCode(TLibDM::LibDB());
    lastCode.exec(
        QStringLiteral("select bm_code from lib_bianma where bm_name is not null order by ") + key +
        QStringLiteral(" desc, bm_code desc limit 1"));
    lastCode.next();
    const QString save =
        QStringLiteral("update lib_bianma set bm_subject = '测试' where bm_code = ") +
        lastCode.value(0).toString() + QStringLiteral(";");
    const QString tool = server ? QStringLiteral("psql") : QStringLiteral("sqlite3");
    const auto floor = [&](const QString& what, const QString& script) {
        report(tool + QStringLiteral(", the same through the index: ") + what,
               byTool(source, script));
    };

    std::unique_ptr<TMediaMan> screen;
    report(QStringLiteral("open the screen (first item shown, painted)"),
           median(
               kRuns, [&] { screen.reset(); },
               [&] {
                   globals().handOver.clear();
                   screen = std::make_unique<TMediaMan>();
                   screen->show();
               }),
           kTarget);
    floor(QStringLiteral("first rows"), untitled + first);
    // Frequent and rare fragments of every length; "未见" and "瀚" are in no title.
    for (const QString& text :
         {QStringLiteral("历史"), QStringLiteral("历史讲座"), QStringLiteral("天龙八部"),
          QStringLiteral("雷雨"), QStringLiteral("驼"), QStringLiteral("未见"),
          QStringLiteral("瀚")}) {
        report(QStringLiteral("fast search by title fragment \"%1\"").arg(text),
               median(
                   kRuns,
                   [&] {
                       click(*screen, "btAll");
                       control<QRadioButton>(*screen, "rbName")->click();
                   },
                   [&] {
                       control<QLineEdit>(*screen, "edInput")->setText(text);
                       click(*screen, "btFastSelect");
                   }),
               kTarget);
        floor(QStringLiteral("search \"%1\"").arg(text), search(text));
    }
    report(QStringLiteral("save in modify mode, item on the last row, reload, re-locate"),
           median(
               kRuns,
               [&] {
                   click(*screen, "btAll");
                   click(*screen, "btLast");
                   click(*screen, "btModi");
                   control<QLineEdit>(*screen, "bm_subject")->setText(QStringLiteral("测试"));
               },
               [&] { click(*screen, "btOk"); }),
           kTarget);
    report(QStringLiteral("save in modify mode, item on the first row"),
           median(
               kRuns,
               [&] {
                   click(*screen, "btAll");
                   click(*screen, "btModi");
               },
               [&] { click(*screen, "btOk"); }),
           kTarget);
    report(QStringLiteral("move to the last row"),
           median(
               kRuns, [&] { click(*screen, "btAll"); }, [&] { click(*screen, "btLast"); }),
           kTarget);
    floor(QStringLiteral("last rows"), last);
    // Last: the screen's saves would meet the tool's writes.
    floor(QStringLiteral("save and last rows"), save + last);
}

}  // namespace

// Pictures of the screen on the same data, for looking at it: browsing, an
// add under way, a duplicate found, and the query mode at its first and
// last items.
void takeShots(const QString& folder) {
    const auto save = [&](TMediaMan& screen, const QString& name) {
        QApplication::processEvents();
        screen.grab().save(folder + QStringLiteral("/catalogue-") + name + QStringLiteral(".png"));
    };
    {
        globals().handOver.clear();
        TMediaMan screen;
        screen.show();
        for (int i = 0; i < 3; ++i) click(screen, "btNext");
        save(screen, QStringLiteral("browse"));
        click(screen, "btAdd");
        control<QLineEdit>(screen, "bm_name")->setText(QStringLiteral("中国历史讲座"));
        control<QLineEdit>(screen, "bm_bookno")->setText(QStringLiteral("K20/17"));
        save(screen, QStringLiteral("add"));
        control<QLineEdit>(screen, "bm_bookid")->setFocus();
        control<QLineEdit>(screen, "bm_pdate")->setFocus();
        click(screen, "btCancel");
        control<QRadioButton>(screen, "rbTitle")->click();
        control<QLineEdit>(screen, "edInput")->setText(QStringLiteral("长江"));
        click(screen, "btFastSelect");
        save(screen, QStringLiteral("programme-search"));
    }
    globals().handOver = QStringLiteral("VIEWONLY");
    TMediaMan screen;
    screen.show();
    click(screen, "btNext");
    save(screen, QStringLiteral("readonly"));
    click(screen, "btLast");
    save(screen, QStringLiteral("last"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        QTextStream(stderr) << "usage: bench_catalogue FILE|URI [--shots FOLDER]\n";
        return 2;
    }
    const QString source = app.arguments().at(1);
    QTemporaryDir settings;
    qputenv("LANYI_SETTINGS", (settings.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    if (source.startsWith(QLatin1String("postgresql://"))) {
        QUrl name(source);
        const QString user = name.userName();
        const QString password = name.password();
        name.setUserInfo(QString());
        SettingsStore().write({{QStringLiteral("ODBCNAME"), name.toString()},
                               {QStringLiteral("USERNAME"), EncodeDigits(user)},
                               {QStringLiteral("PASSWORD"), EncodeDigits(password)}});
    } else {
        SettingsStore().write({{QStringLiteral("ODBCNAME"), QStringLiteral("sqlite:") + source}});
    }
    QuietMessages messages;
    Messages::install(&messages);
    QElapsedTimer opening;
    opening.start();
    const std::clock_t openingCpu = std::clock();
    TLibDM dm;
    QTextStream(stdout) << "connected (with any first-time preparation) in " << opening.elapsed()
                        << " ms (cpu " << (std::clock() - openingCpu) * 1000 / CLOCKS_PER_SEC
                        << ")\n";
    globals().login = {QStringLiteral("lib01"), QStringLiteral("张老师")};
    QSqlQuery count(TLibDM::LibDB());
    count.exec(QStringLiteral("select count(*) from lib_bianma"));
    count.next();
    if (app.arguments().size() > 3 && app.arguments().at(2) == QLatin1String("--shots")) {
        takeShots(app.arguments().at(3));
        return 0;
    }
    QTextStream(stdout) << "items: " << count.value(0).toInt() << ", median of " << kRuns
                        << " runs\n";
    runAll(source);
    return 0;
}
