// Times the book-form catalogue on an embedded database (see gen_catalogue):
// the text file of every item with its programmes, beside the sqlite3 tool
// running the same selection and the same programme statement per item, and
// the printed report written to PDF.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>

#include "benchsupport.h"
#include "benchtiming.h"
#include "core/messages.h"
#include "core/settingsstore.h"
#include "data/libdm.h"
#include "print/bookform.h"
#include "print/bookformfile.h"
#include "print/mediasb.h"
#include "reports/mediasbp.h"

namespace {

constexpr int kRuns = 3;

// The statements the text file runs, as one script for the sqlite3 tool:
// the selection, then the programme statement with each item's code.
void writeScript(const QString& path) {
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    const SqlText selection = BookForm::selection({}, QString());
    script.write(selection.text().toUtf8() + ";\n");
    QString programmes = BookForm::programmeStatement().text();
    programmes.replace(QLatin1Char('?'), QStringLiteral("%1"));
    QSqlQuery codes(TLibDM::LibDB());
    codes.exec(
        QStringLiteral("select bm_code from lib_bianma,lib_jiezhilx where bm_jiezhi=jz_id "
                       "order by jz_type,bm_code"));
    while (codes.next()) script.write(programmes.arg(codes.value(0).toLongLong()).toUtf8() + ";\n");
}

// A picture of the print dialog after a refresh of all dates, for looking at it.
void takeShot(const QString& folder) {
    TMediaSBP dialog;
    dialog.show();
    dialog.rdbAllDate->click();
    dialog.btRefresh->click();
    QApplication::processEvents();
    dialog.grab().save(folder + QStringLiteral("/bookform-dialog.png"));
    dialog.rsbSelDate->click();
    QApplication::processEvents();
    dialog.grab().save(folder + QStringLiteral("/bookform-dialog-period.png"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        QTextStream(stderr) << "usage: bench_bookform FILE [--shots FOLDER]\n";
        return 2;
    }
    const QString file = app.arguments().at(1);
    QTemporaryDir work;
    qputenv("LANYI_SETTINGS", (work.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    SettingsStore().write({{QStringLiteral("ODBCNAME"), QStringLiteral("sqlite:") + file}});
    QuietMessages messages;
    Messages::install(&messages);
    TLibDM dm;

    QSqlQuery count(TLibDM::LibDB());
    count.exec(
        QStringLiteral("select (select count(*) from lib_bianma),"
                       "(select count(*) from lib_jiemu)"));
    count.next();
    if (app.arguments().size() > 3 && app.arguments().at(2) == QLatin1String("--shots")) {
        takeShot(app.arguments().at(3));
        return 0;
    }
    QTextStream(stdout) << "items: " << count.value(0).toInt()
                        << ", programmes: " << count.value(1).toInt() << ", median of " << kRuns
                        << " runs\n";

    const QString script = work.path() + QStringLiteral("/bookform.sql");
    writeScript(script);
    // The tool's output converted to GBK as the text file is, through iconv;
    // the CPU time is the two tools' own.
    QList<double> walls;
    QList<double> cpus;
    for (int i = 0; i < kRuns; ++i) {
        const double cpuBefore = cpuMs(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        QProcess sqlite;
        QProcess iconv;
        sqlite.setStandardInputFile(script);
        sqlite.setStandardOutputProcess(&iconv);
        iconv.setStandardOutputFile(QProcess::nullDevice());
        sqlite.start(QStringLiteral("sqlite3"), {file});
        iconv.start(QStringLiteral("iconv"),
                    {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                     QStringLiteral("GBK//TRANSLIT")});
        sqlite.waitForFinished(-1);
        iconv.waitForFinished(-1);
        walls << timer.nsecsElapsed() / 1e6;
        cpus << cpuMs(RUSAGE_CHILDREN) - cpuBefore;
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    const Timing cli{walls.at(kRuns / 2), cpus.at(kRuns / 2)};
    report(QStringLiteral("sqlite3 runs the selection and programme statements | iconv"), cli);

    const QString text = work.path() + QStringLiteral("/bookform.txt");
    ReportWritten written;
    const Timing writing = median(
        kRuns, [] {},
        [&] { written = BookFormFile::write(text, BookForm::selection({}, QString())); });
    report(QStringLiteral("text file (%1 entries, %2 KB)")
               .arg(written.details)
               .arg(QFile(text).size() / 1024),
           writing, cli.wall);

    const QString pdf = work.path() + QStringLiteral("/bookform.pdf");
    ReportWritten printed;
    const Timing pdfTiming = median(
        kRuns, [] {},
        [&] {
            printed =
                ReportOutput::writePdf(TMediaSB::create({}, {}, QStringLiteral("澜驿中学")), pdf);
        });
    report(QStringLiteral("printed report to PDF (%1 entries, %2 pages, %3 KB)")
               .arg(printed.details)
               .arg(printed.pages)
               .arg(QFile(pdf).size() / 1024),
           pdfTiming, 10000);
    return 0;
}
