// bench_reports FILE: the inventory list of 10 000 and of all items of an
// embedded catalogue written to PDF, and the print preview's first page,
// with the peak memory after each (it should not grow with the pages) and the
// file's size; then the same lists drawn by a short ReportLab script from the
// same file, side by side (processor time, since the machine may be shared).

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "benchtiming.h"
#include "data/libdm.h"
#include "print/mediaqd.h"
#include "reports/reportpreview.h"

namespace {

// Processor time, beside the wall-clock time (which a busy machine stretches).
double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double writeInventory(const char* label, const QString& condition, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    const ReportWritten written =
        ReportOutput::writePdf(TMediaQD::create({}, condition, QStringLiteral("澜驿中学")), path);
    const double used = cpuSeconds() - cpu;
    std::printf("%-28s %6d items %5d pages %8.2f s (cpu %.2f s)  peak %ld kB  file %lld kB\n",
                label, written.details, written.pages, timer.elapsed() / 1000.0, used,
                peakKilobytes(), QFileInfo(path).size() / 1024);
    return used;
}

// The ReportLab script on the same rows; its processor time (user and
// system, as for this process) and its peak memory.
double reportLab(const char* label, const QString& database, const QString& condition,
                 const QString& path, double ours) {
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    QElapsedTimer timer;
    timer.start();
    QStringList arguments{QString::fromUtf8(LANYI_REPORTLAB_SCRIPT), database, path};
    if (!condition.isEmpty()) arguments << condition;
    QProcess script;
    script.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!script.waitForFinished(-1) || script.exitCode() != 0) {
        std::fprintf(stderr, "ReportLab script failed: %s\n",
                     script.readAllStandardError().constData());
        return 0;
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) +
                       seconds(after.ru_stime) - seconds(before.ru_stime);
    std::printf(
        "%-28s %8.2f s (cpu %.2f s)  peak %ld kB  file %lld kB   ours / ReportLab (cpu): %.2f\n",
        label, timer.elapsed() / 1000.0, cpu, after.ru_maxrss, QFileInfo(path).size() / 1024,
        ours / cpu);
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_reports CATALOGUE.db\n");
        return 2;
    }
    QTemporaryDir dir;
    qputenv("LANYI_SETTINGS", (dir.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    TLibDM dm(nullptr, QStringLiteral("sqlite:") + QString::fromLocal8Bit(argv[1]));

    {
        QElapsedTimer timer;
        timer.start();
        double cpu = cpuSeconds();
        TReportPreview preview(
            TMediaQD::create({}, QStringLiteral("bm_code<=10000"), QStringLiteral("澜驿中学")));
        std::printf("%-28s first page %.2f s (cpu %.2f s, pages known: %d)\n",
                    "preview, 10 000 items", timer.elapsed() / 1000.0, cpuSeconds() - cpu,
                    preview.pages().knownPages());
        timer.restart();
        cpu = cpuSeconds();
        preview.btLast->click();
        std::printf("%-28s %.2f s (cpu %.2f s, %d pages)\n", "preview, to the last page",
                    timer.elapsed() / 1000.0, cpuSeconds() - cpu, preview.pages().knownPages());
    }
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString tenThousand = QStringLiteral("bm_code<=10000");
    const double ours10k =
        writeInventory("PDF, 10 000 items", tenThousand, dir.path() + "/10k.pdf");
    const double oursAll = writeInventory("PDF, all items", QString(), dir.path() + "/all.pdf");
    reportLab("ReportLab, 10 000 items", database, tenThousand, dir.path() + "/rl10k.pdf", ours10k);
    reportLab("ReportLab, all items", database, QString(), dir.path() + "/rlall.pdf", oursAll);
    return 0;
}
