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

#include "benchsupport.h"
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

// Wall time and CPU time (user and system) of a piece of work: of this
// process, or of the child processes it waited for. The machine may be
// shared, so the CPU time is the steadier figure.
struct Cost {
    double wall = 0;
    double cpu = 0;
    Cost& operator+=(const Cost& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

template <typename Work>
Cost measure(int who, Work work) {
    const double cpuBefore = cpuMs(who);
    QElapsedTimer timer;
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, cpuMs(who) - cpuBefore};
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

Cost importCost(const QString& items, bool withProgrammes, int* added) {
    ImportOptions options;
    options.itemsPath = items;
    if (withProgrammes) options.programmesPath = programmesPathFor(items);
    return measure(RUSAGE_SELF, [&] {
        const ImportSummary s =
            ImportJob(options).run({QStringLiteral("bench"), QString()}, QDate(2024, 1, 1));
        *added = s.items.toAdd + s.programmes.toAdd;
    });
}

Cost sqliteImportCost(const QString& dir, const QString& csv) {
    const QString db = QDir(dir).filePath(QStringLiteral("bare.db"));
    QFile::remove(db);
    return measure(RUSAGE_CHILDREN, [&] {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {db});
        sqlite.write(QStringLiteral(".mode csv\n.import '%1' bare\n").arg(csv).toUtf8());
        sqlite.closeWriteChannel();
        if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
            qFatal("sqlite3 .import: %s", sqlite.readAllStandardError().constData());
    });
}

// The same file(s) read by sqlite3 and copied into the catalogue's own
// tables, with their indexes and triggers, in one transaction: what the
// database itself costs, without any checks. catalogue: an empty catalogue
// file.
Cost sqliteIndexedCost(const QString& catalogue, const QString& csv, bool withProgrammes) {
    QString script = QStringLiteral(".mode csv\n.import '%1' bare\n").arg(csv);
    if (withProgrammes)
        script += QStringLiteral(".import '%1' bareprog\n").arg(programmesPathFor(csv));
    script += QStringLiteral(
        "begin;\n"
        "insert into lib_bianma(bm_code,bm_bookid,bm_name,bm_bookno,bm_jiezhi,bm_author,"
        "bm_publish,bm_pdate,bm_number,bm_price,bm_long,bm_subject,bm_link,bm_summaary,bm_date,"
        "bm_user) select * from bare;\n");
    if (withProgrammes)
        script += QStringLiteral(
            "insert into lib_jiemu(jm_code,jm_order,jm_title,jm_long,jm_link,jm_summaary) "
            "select * from bareprog;\n");
    script += QStringLiteral("commit;\n");
    return measure(RUSAGE_CHILDREN, [&] {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {catalogue});
        sqlite.write(script.toUtf8());
        sqlite.closeWriteChannel();
        if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
            qFatal("sqlite3 into the catalogue: %s", sqlite.readAllStandardError().constData());
    });
}

void line(const QString& what, const Cost& cost, const QString& more = QString()) {
    out << "  " << qSetFieldWidth(40) << Qt::left << what << qSetFieldWidth(0) << "wall "
        << QString::number(cost.wall, 'f', 0) << " ms, cpu " << QString::number(cost.cpu, 'f', 0)
        << " ms" << more << Qt::endl;
}

QString ratio(const Cost& ours, const Cost& floor) {
    return QStringLiteral(" (ratio wall %1, cpu %2)")
        .arg(ours.wall / floor.wall, 0, 'f', 2)
        .arg(ours.cpu / floor.cpu, 0, 'f', 2);
}

// Peak memory before and after: the growth is what the import itself needed.
QString memory(int rows, long peakBefore) {
    return QStringLiteral(" (%1 rows; peak memory %2 MiB, was %3 MiB before)")
        .arg(rows)
        .arg(peakKiB() / 1024.0, 0, 'f', 1)
        .arg(peakBefore / 1024.0, 0, 'f', 1);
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
        const QString catalogue = QDir(dir).filePath(QStringLiteral("indexed-floor.db"));
        QFile::remove(catalogue);
        QSqlQuery(TLibDM::LibDB()).exec(QStringLiteral("VACUUM INTO '%1'").arg(catalogue));
        const long before = peakKiB();
        const Cost ours = importCost(csv, programmes, &added);
        line(QStringLiteral("import ") + name, ours, memory(added, before));
        Cost floor = sqliteImportCost(dir, csv);
        if (programmes) floor += sqliteImportCost(dir, programmesPathFor(csv));
        line(QStringLiteral("sqlite3 .import, same file(s)"), floor, ratio(ours, floor));
        const Cost indexed = sqliteIndexedCost(catalogue, csv, programmes);
        line(QStringLiteral("sqlite3 into the catalogue's tables"), indexed, ratio(ours, indexed));
    }

    // Export of the 100 000 items the last import left.
    {
        TLibDM dm;
        const QString target = QDir(dir).filePath(QStringLiteral("export.csv"));
        const Cost ours = measure(RUSAGE_SELF, [&] {
            exportCatalogue({target, ExportOptions::Format::Csv, TextEncoding::kUtf8, {}});
        });
        line(QStringLiteral("export 100 000 items to CSV"), ours);
        const Cost floor = measure(RUSAGE_CHILDREN, [&] {
            QProcess sqlite;
            sqlite.setStandardOutputFile(QDir(dir).filePath(QStringLiteral("sqlite3.csv")));
            sqlite.start(
                QStringLiteral("sqlite3"),
                {QStringLiteral("-csv"), QStringLiteral("-header"),
                 QDir(dir).filePath(QStringLiteral("media.db")),
                 QStringLiteral("select bm_code,bm_jiezhi,bm_bookno,bm_bookid,bm_name,bm_author,"
                                "bm_publish,bm_pdate,bm_number,bm_price,bm_long,bm_subject,bm_link,"
                                "bm_summaary,bm_date,bm_user,jz_type from lib_bianma left join "
                                "lib_jiezhilx on bm_jiezhi=jz_id order by bm_code")});
            sqlite.waitForFinished(600000);
        });
        line(QStringLiteral("sqlite3 -csv, same selection"), floor, ratio(ours, floor));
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
            const long before = peakKiB();
            const Cost ours = importCost(csv, programmes, &added);
            line(QStringLiteral("import ") + what, ours,
                 memory(added, before) + QStringLiteral(" (the server's own time not counted)"));
        }
    }
    return 0;
}
