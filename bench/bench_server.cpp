// Several workstations on one PostgreSQL server (run by hand):
//
//   bench_server URI ITEMS [PROCESSES] [SAVES]
//
// URI names the server as the settings store would (postgresql://user:pass@
// host:port/db); a fresh database lanyi_bench_ITEMS is made beside it and
// filled with ITEMS items. Then:
//  - the fast search "title contains" through the catalogue screen, with the
//    trigram index the schema installs and without it;
//  - PROCESSES processes (default 8) each saving SAVES new items (default
//    100) through the catalogue screen's Save: code allocation, INSERT, list
//    reload and re-locate. Printed: the total rate, the lock refusals met and
//    retried, and whether every code is distinct. SAVES 0 skips this part.

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <algorithm>

#include "benchtiming.h"
#include "catalogue/itemlistmodel.h"
#include "catalogue/mediaman.h"
#include "core/digitcodec.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/settingsstore.h"
#include "data/libdm.h"
#include "items/mediarecord.h"

namespace {

// Answers the counter's lock message with OK (retry) and counts it; any
// other message is a failure of the run.
class CountingMessages : public MessageSink {
public:
    // Counts the lock messages answered with OK (locked) and every other message (other); worker
    // turns a non-zero other into exit status 1, and main adds up the locked counts the workers
    // print.
    int locked = 0;
    int other = 0;
    // Only a text exactly equal to kCounterLocked, read as UTF-8, counts as a lock refusal. Any
    // other message is written to stderr and answered with the request's own default button, so
    // the screen goes on as if the user had accepted it.
    QMessageBox::StandardButton show(const MessageRequest& request) override {
        if (request.text == QString::fromUtf8(kCounterLocked)) {
            ++locked;
            return QMessageBox::Ok;
        }
        ++other;
        QTextStream(stderr) << "message: " << request.text << "\n";
        return request.defaultButton;
    }
};

// Every caller relies on this: a failing statement ends the whole process through qFatal, printing
// the SQL and the driver's error, so no result is checked after a call.
void run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// name must differ for each connection open at once. The port falls back to 5432 when the URL has
// none. The database is passed apart from the URL, so the admin connection can use the URL's own
// database while the bench database is made elsewhere. Failing to open is fatal.
QSqlDatabase connect(const QUrl& url, const QString& name, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setDatabaseName(database);
    db.setUserName(url.userName());
    db.setPassword(url.password());
    if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
    return db;
}

// The URL is stored without user and password as ODBCNAME, and both go through EncodeDigits into
// their own keys. The environment variable is changed for this process, and the worker processes
// started later inherit it, so they read the same settings file.
void useSettings(const QTemporaryDir& dir, const QUrl& database) {
    qputenv("LANYI_SETTINGS", (dir.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    QUrl name = database;
    name.setUserName(QString());
    name.setPassword(QString());
    SettingsStore().write({{QStringLiteral("ODBCNAME"), name.toString()},
                           {QStringLiteral("USERNAME"), EncodeDigits(database.userName())},
                           {QStringLiteral("PASSWORD"), EncodeDigits(database.password())}});
}

// ITEMS items made on the server itself; titles are three words out of
// sixteen and the number, so each pair of words is in 1/256 of the titles.
void fill(QSqlDatabase& db, int items) {
    // A PostgreSQL array literal spliced in as %1. Its indexes start at 1, hence the 1 + in each
    // subscript.
    const QString words = QStringLiteral(
        "array['影音','资料','红楼','西游','三国','水浒','春天','故事','科学','历史','音乐','电影',"
        "'世界','中国','自然','动物']");
    // The doubled %% survive arg() and become single % afterwards. For g = 17: words 2, 2 and 1 of
    // the array, then "17"; bm_jiezhi 1 + 17 % 8 = 2; bm_date 2020-01-01 plus 17 days. bm_code
    // equals g, so the codes run 1..ITEMS.
    run(db, QStringLiteral(
                "insert into lib_bianma (bm_code, bm_jiezhi, bm_bookno, bm_bookid, bm_name, "
                "bm_author, bm_publish, bm_pdate, bm_number, bm_price, bm_long, bm_subject, "
                "bm_link, bm_summaary, bm_date, bm_user) "
                "select g, 1 + g %% 8, 'TP' || (g %% 1000) || '/' || g, 'ISBN-' || g, "
                "(%1)[1 + g %% 16] || (%1)[1 + (g / 16) %% 16] || (%1)[1 + (g / 256) %% 16] || g, "
                "'作者' || (g %% 5000), '出版社' || (g %% 300), '2020', 1, 20.5, 90, '主题', '', "
                "'提要', date '2020-01-01' + (g %% 2000), 'bench 基准' "
                "from generate_series(1, %2) g")
                .arg(words)
                .arg(items)
                .replace(QStringLiteral("%%"), QStringLiteral("%")));
    // The code counter is set past the filled rows, so codes allocated by the screen start at
    // ITEMS + 1. main relies on this when it counts bm_code > items as the saved rows.
    run(db, QStringLiteral("update lib_bianmaid set id_id = %1").arg(items + 1));
    // Refreshes the planner statistics after the bulk insert, so the timed searches are planned
    // for the filled table.
    run(db, QStringLiteral("analyze"));
}

// Five runs, each reset with btAll and given the name field and the text; only the btFastSelect
// click is timed. After sorting, index 5 / 2 = 2 is the median. found is overwritten each run, so
// it keeps the last run's count.
double fastSearchMs(TMediaMan& screen, const QString& text, int* found) {
    QList<double> runs;
    for (int i = 0; i < 5; ++i) {
        click(screen, "btAll");
        control<QRadioButton>(screen, "rbName")->click();
        control<QLineEdit>(screen, "edInput")->setText(text);
        QElapsedTimer timer;
        timer.start();
        click(screen, "btFastSelect");
        runs << timer.nsecsElapsed() / 1e6;
        *found = screen.list().fetchAllRows() + 1;
    }
    std::sort(runs.begin(), runs.end());
    return runs.at(runs.size() / 2);
}

// Body of a child process started by main with --worker. Each save gives a name built from the
// process id and the loop index, so names never clash across processes, and chooses the first
// medium type.
int worker(int saves) {
    CountingMessages messages;
    Messages::install(&messages);
    TLibDM dm;
    globals().login = {QStringLiteral("bench"), QStringLiteral("基准")};
    TMediaMan screen;
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < saves; ++i) {
        click(screen, "btAdd");
        control<QLineEdit>(screen, "bm_name")
            ->setText(
                QStringLiteral("基准新片%1-%2").arg(QCoreApplication::applicationPid()).arg(i));
        control<QComboBox>(screen, "bm_jiezhi")->setCurrentIndex(0);
        click(screen, "btOk");
    }
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    // One line of "start end locked other", with times in milliseconds since the epoch so they
    // compare across processes; main splits it on spaces.
    QTextStream(stdout) << start << ' ' << end << ' ' << messages.locked << ' ' << messages.other
                        << '\n';
    return messages.other == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Worker mode needs exactly three arguments; any other count is taken as a normal run.
    if (args.size() == 3 && args.at(1) == QLatin1String("--worker"))
        return worker(args.at(2).toInt());
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: bench_server URI ITEMS [PROCESSES] [SAVES]\n";
        return 2;
    }
    const QUrl server(args.at(1));
    // toInt yields 0 for text that is not a number, so a mistyped SAVES gives 0 and skips the save
    // part.
    const int items = args.at(2).toInt();
    const int processes = args.size() > 3 ? args.at(3).toInt() : 8;
    const int saves = args.size() > 4 ? args.at(4).toInt() : 100;
    QTextStream out(stdout);

    // The name comes from ITEMS only, so a second run with the same ITEMS drops and remakes the
    // same database.
    const QString name = QStringLiteral("lanyi_bench_%1").arg(items);
    {
        // mid(1) strips the path's leading slash. The scope makes sure this handle is gone before
        // removeDatabase, which Qt expects. FORCE ends other sessions on the old database;
        // template0 lets ENCODING be chosen freely.
        QSqlDatabase admin = connect(server, QStringLiteral("admin"), server.path().mid(1));
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        run(admin,
            QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    QUrl database = server;
    database.setPath(QLatin1Char('/') + name);
    QTemporaryDir settings;
    useSettings(settings, database);

    CountingMessages messages;
    Messages::install(&messages);
    {
        // Scoped, so this connection and screen are released before the workers start.
        TLibDM dm;  // installs the schema with its trigram indexes
        QSqlDatabase db = TLibDM::LibDB();
        QElapsedTimer filling;
        filling.start();
        fill(db, items);
        out << items << " items on " << server.host() << ", made in " << filling.elapsed() / 1000.0
            << " s\n";

        globals().login = {QStringLiteral("bench"), QStringLiteral("基准")};
        int found = 0;
        // The first pass keeps the index; the second drops it before its screen is made. The digit
        // text matches the number at the end of each title.
        for (const bool indexed : {true, false}) {
            if (!indexed) run(db, QStringLiteral("drop index ix_lib_bianma_name_trgm"));
            TMediaMan screen;
            for (const QString& text : {QStringLiteral("科学历史"), QStringLiteral("12345")}) {
                const double ms = fastSearchMs(screen, text, &found);
                out << "  fast search 包含 \"" << text << "\" " << (indexed ? "with" : "without")
                    << " trigram index: " << QString::number(ms, 'f', 1) << " ms, " << found
                    << " found\n";
            }
        }
        QElapsedTimer indexing;
        indexing.start();
        // Rebuilt after the searches, so the save part runs with the index in place.
        run(db, QStringLiteral("CREATE INDEX IX_lib_bianma_name_trgm ON lib_bianma "
                               "USING gin (bm_name gin_trgm_ops)"));
        out << "  trigram index built in " << indexing.elapsed() / 1000.0 << " s\n";
    }
    if (saves <= 0) return 0;

    std::vector<std::unique_ptr<QProcess>> running;
    // Each worker is this same program. stderr is forwarded, so worker messages show up directly,
    // while stdout is kept for parsing.
    for (int i = 0; i < processes; ++i) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.back()->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--worker"), QString::number(saves)});
    }
    // Earliest start and latest end over all workers, so the rate spans the whole window they
    // overlap in.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = 0;
    int locked = 0;
    bool failed = false;
    for (auto& p : running) {
        p->waitForFinished(-1);
        const QStringList fields = QString::fromLatin1(p->readAllStandardOutput()).split(u' ');
        // A worker counts as failed on a non-zero exit or an output line with too few fields; such
        // a line adds nothing to the times or counts.
        if (p->exitCode() != 0 || fields.size() < 4) failed = true;
        if (fields.size() < 4) continue;
        first = std::min(first, fields.at(0).toLongLong());
        last = std::max(last, fields.at(1).toLongLong());
        locked += fields.at(2).toInt();
    }
    // A fresh connection reads the results. count against count distinct shows whether two saves
    // ever got the same code.
    TLibDM dm;
    QSqlQuery check(TLibDM::LibDB());
    check.exec(QStringLiteral("select count(*), count(distinct bm_code) from lib_bianma "
                              "where bm_code > %1")
                   .arg(items));
    check.next();
    const int saved = check.value(0).toInt();
    // For example, 8 processes x 100 saves = 800 items in 4 s gives 200.0 items/s.
    const double seconds = (last - first) / 1000.0;
    out << "  " << processes << " processes x " << saves << " saves: " << saved << " items in "
        << seconds << " s = " << QString::number(saved / seconds, 'f', 1)
        << " items/s; lock refusals retried: " << locked
        << "; codes distinct: " << (check.value(1).toInt() == saved ? "yes" : "NO")
        << (failed ? "; a worker FAILED" : "") << "\n";
    return failed ? 1 : 0;
}
