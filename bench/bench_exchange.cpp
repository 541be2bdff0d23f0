// Import and export of the catalogue against their floor: sqlite3's own
// .import of the same CSV into a bare table (no checks at all) and
// sqlite3 -csv of the same selection.
//   bench_exchange FOLDER [POSTGRES_URI]
// FOLDER receives the generated files and databases. With a server URI
// (an empty database on it) the imports run there as well.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include "core/digitcodec.h"
#include "core/settingsstore.h"
#include "data/libdm.h"
#include "data/schema.h"
#include "exchange/csvwriter.h"
#include "exchange/exporter.h"
#include "exchange/importjob.h"
#include "exchange/textencoding.h"

namespace {

QTextStream out(stdout);

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// ITEMS items (and PROGRAMMES each) in the export's own form.
void generate(const QString& path, int items, int programmesEach) {
    CsvWriter list(path, TextEncoding::kUtf8);
    list.writeRow({"编号", "标准编号", "媒体名称", "索取号", "媒体类型", "责任者", "出版者",
                   "出版日期", "数量", "价格", "总片长(分钟)", "主题词", "相关连接", "提要",
                   "录入时间", "编目人"});
    const QStringList topics{"历史", "故事", "地理", "动物", "诗词", "英语", "数学", "京剧"};
    for (int i = 1; i <= items; ++i)
        list.writeRow({QString::number(i), QStringLiteral("7-%1-X").arg(i, 7, 10, QLatin1Char('0')),
                       QStringLiteral("中国%1讲座第%2辑").arg(topics[i % 8]).arg(i),
                       QStringLiteral("J%1/%2").arg(i % 900).arg(i % 97),
                       QStringLiteral("%1").arg(i % 9 + 1), QStringLiteral("张艺"),
                       QStringLiteral("中央电视台"), QStringLiteral("2003"), QStringLiteral("1"),
                       QStringLiteral("￥%1.50").arg(i % 90), QStringLiteral("90"), topics[i % 8],
                       QString(), QStringLiteral("第一行\n第二行"), QStringLiteral("2003-05-12"),
                       QStringLiteral("001 张老师")});
    list.commit();
    if (programmesEach == 0) return;
    CsvWriter programmes(programmesPathFor(path), TextEncoding::kUtf8);
    programmes.writeRow({"编号", "显示顺序", "节目标题", "片长(分钟)", "节目链接网址", "提要"});
    for (int i = 1; i <= items; ++i)
        for (int p = 1; p <= programmesEach; ++p)
            programmes.writeRow({QString::number(i), QString::number(p),
                                 QStringLiteral("第%1集").arg(p), QStringLiteral("45"), QString(),
                                 QString()});
    programmes.commit();
}

void useSource(const QString& dir, const QString& name, const QUrl& login = {}) {
    qputenv("LANYI_SETTINGS", QDir(dir).filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    SettingsStore().write({{QStringLiteral("ODBCNAME"), name},
                           {QStringLiteral("USERNAME"), EncodeDigits(login.userName())},
                           {QStringLiteral("PASSWORD"), EncodeDigits(login.password())}});
}

QString freshSqlite(const QString& path) {
    QFile::remove(path);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(path);
        if (!db.open()) qFatal("cannot create %s", qPrintable(path));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        ensureSchema(db, Dialect::Kind::Sqlite);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    return QStringLiteral("sqlite:") + path;
}

double importMs(const QString& items, bool withProgrammes, int* added) {
    ImportOptions options;
    options.itemsPath = items;
    if (withProgrammes) options.programmesPath = programmesPathFor(items);
    QElapsedTimer timer;
    timer.start();
    const ImportSummary s =
        ImportJob(options).run({QStringLiteral("bench"), QString()}, QDate(2024, 1, 1));
    *added = s.items.toAdd + s.programmes.toAdd;
    return timer.nsecsElapsed() / 1e6;
}

double sqliteImportMs(const QString& dir, const QString& csv) {
    const QString db = QDir(dir).filePath(QStringLiteral("bare.db"));
    QFile::remove(db);
    QProcess sqlite;
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), {db});
    sqlite.write(QStringLiteral(".mode csv\n.import '%1' bare\n").arg(csv).toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
        qFatal("sqlite3 .import: %s", sqlite.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e6;
}

void line(const QString& what, double ms, const QString& more = QString()) {
    out << "  " << qSetFieldWidth(46) << Qt::left << what << qSetFieldWidth(0)
        << QString::number(ms, 'f', 0) << " ms" << more << Qt::endl;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_exchange FOLDER [POSTGRES_URI]\n";
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const QString small = QDir(dir).filePath(QStringLiteral("items10k.csv"));
    const QString large = QDir(dir).filePath(QStringLiteral("items100k.csv"));
    generate(small, 10000, 2);
    generate(large, 100000, 0);
    out << "files: 10 000 items with 20 000 programmes; 100 000 items" << Qt::endl;

    int added = 0;
    out << "embedded database" << Qt::endl;
    for (const auto& [csv, programmes, name] :
         {std::tuple{small, true, QStringLiteral("10 000 items + 20 000 programmes")},
          std::tuple{large, false, QStringLiteral("100 000 items")}}) {
        useSource(dir, freshSqlite(QDir(dir).filePath(QStringLiteral("media.db"))));
        TLibDM dm;
        const double ms = importMs(csv, programmes, &added);
        line(QStringLiteral("import ") + name, ms,
             QStringLiteral(" (%1 rows; peak memory %2 MiB)").arg(added).arg(peakKiB() / 1024));
        double floor = sqliteImportMs(dir, csv);
        if (programmes) floor += sqliteImportMs(dir, programmesPathFor(csv));
        line(QStringLiteral("sqlite3 .import, same file(s)"), floor,
             QStringLiteral(" (ratio %1)").arg(ms / floor, 0, 'f', 2));
    }

    // Export of the 100 000 items the last import left.
    {
        TLibDM dm;
        const QString target = QDir(dir).filePath(QStringLiteral("export.csv"));
        QElapsedTimer timer;
        timer.start();
        exportCatalogue({target, ExportOptions::Format::Csv, TextEncoding::kUtf8, {}});
        const double ms = timer.nsecsElapsed() / 1e6;
        line(QStringLiteral("export 100 000 items to CSV"), ms);
        QProcess sqlite;
        sqlite.setStandardOutputFile(QDir(dir).filePath(QStringLiteral("sqlite3.csv")));
        timer.restart();
        sqlite.start(
            QStringLiteral("sqlite3"),
            {QStringLiteral("-csv"), QStringLiteral("-header"),
             QDir(dir).filePath(QStringLiteral("media.db")),
             QStringLiteral("select lib_bianma.*,jz_type from lib_bianma left join lib_jiezhilx "
                            "on bm_jiezhi=jz_id order by bm_code")});
        sqlite.waitForFinished(600000);
        const double floor = timer.nsecsElapsed() / 1e6;
        line(QStringLiteral("sqlite3 -csv, same selection"), floor,
             QStringLiteral(" (ratio %1)").arg(ms / floor, 0, 'f', 2));
    }

    if (argc > 2) {
        const QUrl server(QString::fromLocal8Bit(argv[2]));
        QUrl name = server;
        name.setUserName(QString());
        name.setPassword(QString());
        out << "PostgreSQL" << Qt::endl;
        for (const auto& [csv, programmes, what] :
             {std::tuple{small, true, QStringLiteral("10 000 items + 20 000 programmes")},
              std::tuple{large, false, QStringLiteral("100 000 items")}}) {
            useSource(dir, name.toString(), server);
            TLibDM dm;
            QSqlQuery empty(TLibDM::LibDB());
            for (const char* sql : {"delete from lib_jiemu", "delete from lib_bianma",
                                    "update lib_bianmaid set id_id=1"})
                empty.exec(QString::fromLatin1(sql));
            const double ms = importMs(csv, programmes, &added);
            line(QStringLiteral("import ") + what, ms,
                 QStringLiteral(" (%1 rows; peak memory %2 MiB)").arg(added).arg(peakKiB() / 1024));
        }
    }
    return 0;
}
