// Times the catalogue screen on a large embedded database (see gen_catalogue):
// opening, a fast search by title fragment, a save in modify mode with its
// reload and re-locate, and the move to the last row. For comparison it times
// the sqlite3 tool printing the same list (without our pinyin collation,
// which that tool lacks) and the list query alone with and without it.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>

#include "benchtiming.h"
#include "catalogue/itemlistmodel.h"
#include "catalogue/mediaman.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/settingsstore.h"
#include "data/libdm.h"

namespace {

constexpr int kRuns = 5;

void scanList(const QString& tsql, bool firstRowOnly = false) {
    QSqlQuery q(TLibDM::LibDB());
    q.setForwardOnly(true);
    q.exec(TLibDM::dialect().rewrite(tsql));
    while (q.next() && !firstRowOnly) {
    }
}

void runAll(const QString& file) {
    const QString listSql =
        QStringLiteral("select bm_code,bm_name from lib_bianma order by bm_name");
    const Timing cli = median(
        kRuns, [] {},
        [&] {
            QProcess sqlite;
            sqlite.setStandardOutputFile(QProcess::nullDevice());
            sqlite.start(QStringLiteral("sqlite3"), {file, listSql});
            sqlite.waitForFinished(-1);
        });
    report(QStringLiteral("sqlite3 tool prints the list (plain order by bm_name)"), cli);
    report(QStringLiteral("list query read through, plain order"),
           median(
               kRuns, [] {}, [&] { scanList(listSql + QStringLiteral(" COLLATE BINARY")); }));
    report(QStringLiteral("list query read through, pinyin order"),
           median(
               kRuns, [] {}, [&] { scanList(listSql); }));
    report(QStringLiteral("list query, first row only, code-point sort (no index)"),
           median(
               kRuns, [] {},
               [&] {
                   scanList(
                       QStringLiteral("select bm_code,bm_name from lib_bianma order by +bm_name"),
                       true);
               }));
    report(QStringLiteral("list query, first row only, pinyin order (the sort)"),
           median(
               kRuns, [] {}, [&] { scanList(listSql, true); }));

    std::unique_ptr<TMediaMan> screen;
    report(QStringLiteral("open the screen (first item shown, painted)"),
           median(
               kRuns, [&] { screen.reset(); },
               [&] {
                   globals().handOver.clear();
                   screen = std::make_unique<TMediaMan>();
                   screen->show();
               }),
           std::min(300.0, 3 * cli.wall));
    report(QStringLiteral("fast search by title fragment \"历史\""),
           median(
               kRuns,
               [&] {
                   click(*screen, "btAll");
                   control<QRadioButton>(*screen, "rbName")->click();
               },
               [&] {
                   control<QLineEdit>(*screen, "edInput")->setText(QStringLiteral("历史"));
                   click(*screen, "btFastSelect");
               }),
           300);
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
           300);
    report(QStringLiteral("save in modify mode, item on the first row"),
           median(
               kRuns,
               [&] {
                   click(*screen, "btAll");
                   click(*screen, "btModi");
               },
               [&] { click(*screen, "btOk"); }),
           300);
    report(QStringLiteral("move to the last row"),
           median(
               kRuns, [&] { click(*screen, "btAll"); }, [&] { click(*screen, "btLast"); }),
           300);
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
        QTextStream(stderr) << "usage: bench_catalogue FILE [--shots FOLDER]\n";
        return 2;
    }
    const QString file = app.arguments().at(1);
    QTemporaryDir settings;
    qputenv("LANYI_SETTINGS", (settings.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    SettingsStore().write({{QStringLiteral("ODBCNAME"), QStringLiteral("sqlite:") + file}});
    QuietMessages messages;
    Messages::install(&messages);
    TLibDM dm;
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
    runAll(file);
    return 0;
}
