// MARC records: export and import of a gen_catalogue database's items in
// both flavours and both syntaxes, against yaz-marcdump reading the same
// file (the floor for reading records), and a Z39.50 search against a
// local Zebra server until its first record is in hand.
//   bench_marc FOLDER [ITEMS] [ZEBRA_HOST:PORT]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include "benchsupport.h"
#include "core/settingsstore.h"
#include "data/libdm.h"
#include "data/schema.h"
#include "exchange/exporter.h"
#include "exchange/importjob.h"
#include "exchange/z3950client.h"

namespace {

QTextStream out(stdout);

void useSource(const QString& dir, const QString& name) {
    qputenv("LANYI_SETTINGS", QDir(dir).filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    SettingsStore().write({{QStringLiteral("ODBCNAME"), name}});
}

double ms(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// yaz-marcdump reading the file and writing its line form, or converting it
// to the other syntax (to nowhere).
double yazMarcdumpMs(const QString& file, MarcSyntax syntax, bool converting) {
    QProcess dump;
    dump.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments;
    if (syntax == MarcSyntax::MarcXml)
        arguments << QStringLiteral("-i") << QStringLiteral("marcxml");
    if (converting)
        arguments << QStringLiteral("-o")
                  << (syntax == MarcSyntax::MarcXml ? QStringLiteral("marc")
                                                    : QStringLiteral("marcxml"));
    arguments << file;
    QElapsedTimer timer;
    timer.start();
    dump.start(QStringLiteral("yaz-marcdump"), arguments);
    if (!dump.waitForFinished(600000) || dump.exitCode() != 0) qFatal("yaz-marcdump failed");
    return ms(timer);
}

// sqlite3 copying the source's items and programmes into an empty
// catalogue (the import's target as it is now), with its indexes and
// trigram triggers, in one transaction: what writing the rows costs the
// database itself.
double sqliteCopyMs(const QString& dir, const QString& source) {
    const QString target = QDir(dir).filePath(QStringLiteral("copy-floor.db"));
    QFile::remove(target);
    QSqlQuery(TLibDM::LibDB()).exec(QStringLiteral("VACUUM INTO '%1'").arg(target));
    const QString items = QStringLiteral(
        "bm_code,bm_jiezhi,bm_bookno,bm_bookid,bm_name,bm_author,bm_publish,bm_pdate,bm_number,"
        "bm_price,bm_long,bm_subject,bm_link,bm_summaary,bm_date,bm_user");
    const QString programmes = QStringLiteral("jm_code,jm_order,jm_title,jm_long,jm_link");
    QProcess sqlite;
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), {target});
    sqlite.write(QStringLiteral("attach '%1' as s;\nbegin;\n"
                                "insert into lib_bianma(%2) select %2 from s.lib_bianma;\n"
                                "insert into lib_jiemu(%3) select %3 from s.lib_jiemu;\ncommit;\n")
                     .arg(source, items, programmes)
                     .toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
        qFatal("sqlite3 copy: %s", sqlite.readAllStandardError().constData());
    return ms(timer);
}

void line(const QString& what, double value, const QString& more = QString()) {
    out << "  " << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(0)
        << QString::number(value, 'f', 0) << " ms" << more << Qt::endl;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_marc FOLDER [ITEMS] [ZEBRA_HOST:PORT]\n";
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int items = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;
    QDir().mkpath(dir);
    const QString source = QDir(dir).filePath(QStringLiteral("source.db"));
    QFile::remove(source);
    QProcess generate;
    generate.start(QCoreApplication::applicationDirPath() + QStringLiteral("/gen_catalogue"),
                   {source, QString::number(items)});
    if (!generate.waitForFinished(600000) || generate.exitCode() != 0)
        qFatal("gen_catalogue failed");
    out << items << " items from gen_catalogue (0 to 20 programmes each)" << Qt::endl;

    for (const MarcFlavour flavour : {MarcFlavour::Marc21, MarcFlavour::Cnmarc})
        for (const MarcSyntax syntax : {MarcSyntax::Iso2709, MarcSyntax::MarcXml}) {
            const QString name = QStringLiteral("%1 %2").arg(
                flavour == MarcFlavour::Marc21 ? QStringLiteral("MARC 21")
                                               : QStringLiteral("CNMARC"),
                syntax == MarcSyntax::Iso2709 ? QStringLiteral("ISO 2709")
                                              : QStringLiteral("MARCXML"));
            const QString file =
                QDir(dir).filePath(syntax == MarcSyntax::Iso2709 ? QStringLiteral("records.mrc")
                                                                 : QStringLiteral("records.xml"));
            out << name << Qt::endl;
            double exported = 0;
            {
                useSource(dir, QStringLiteral("sqlite:") + source);
                TLibDM dm;
                ExportOptions options;
                options.path = file;
                options.format = ExportOptions::Format::Marc;
                options.marcFlavour = flavour;
                options.marcSyntax = syntax;
                QElapsedTimer timer;
                timer.start();
                const ExportResult r = exportCatalogue(options);
                exported = ms(timer);
                line(QStringLiteral("export"), exported,
                     QStringLiteral(" (%1 items, %2 programmes, %3 MB)")
                         .arg(r.items)
                         .arg(r.programmes)
                         .arg(QFileInfo(file).size() / 1e6, 0, 'f', 1));
            }
            const double floor = yazMarcdumpMs(file, syntax, false);
            line(QStringLiteral("yaz-marcdump reading the file"), floor);
            const double converted = yazMarcdumpMs(file, syntax, true);
            line(QStringLiteral("yaz-marcdump converting it"), converted,
                 QStringLiteral(" (export %1×)").arg(exported / converted, 0, 'f', 2));
            useSource(dir, freshSqlite(QDir(dir).filePath(QStringLiteral("target.db"))));
            TLibDM dm;
            const double written = sqliteCopyMs(dir, source);
            line(QStringLiteral("sqlite3 copying the rows into a catalogue"), written);
            ImportOptions options;
            options.itemsPath = file;
            QElapsedTimer timer;
            timer.start();
            const ImportSummary s =
                ImportJob(options).run({QStringLiteral("bench"), QString()}, QDate(2024, 1, 1));
            const double imported = ms(timer);
            line(QStringLiteral("import (read once, checked, written)"), imported,
                 QStringLiteral(" (%1 items, %2 programmes; %3× yaz-marcdump, %4× yaz-marcdump "
                                "and the sqlite3 copy; export %5×)")
                     .arg(s.items.toAdd)
                     .arg(s.programmes.toAdd)
                     .arg(imported / floor, 0, 'f', 2)
                     .arg(imported / (floor + written), 0, 'f', 2)
                     .arg(exported / floor, 0, 'f', 2));
        }

    if (argc > 3) {
        auto server =
            Z3950Server::fromAddress(QString::fromLocal8Bit(argv[3]) + QStringLiteral("/marc21"));
        if (!server) qFatal("ZEBRA_HOST:PORT");
        out << "Z39.50 against the local Zebra server" << Qt::endl;
        for (const auto& [what, query] :
             {std::pair{QStringLiteral("by ISBN"),
                        Z3950Query{QStringLiteral("7-88888-010-2"), {}, {}}},
              std::pair{QStringLiteral("by title"), Z3950Query{{}, QStringLiteral("长江"), {}}}}) {
            QList<double> times;
            for (int run = 0; run < 9; ++run) {
                QElapsedTimer timer;
                timer.start();
                const Z3950Outcome o = z3950Search({*server}, query, 15).constFirst();
                if (o.hits.isEmpty()) qFatal("no hit: %s", qPrintable(o.error));
                times << ms(timer);
            }
            std::sort(times.begin(), times.end());
            line(QStringLiteral("search %1 to first record (median of 9)").arg(what), times[4]);
        }
    }
    return 0;
}
