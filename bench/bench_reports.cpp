// bench_reports FILE: the inventory list of 10 000 and of all items of an
// embedded catalogue written to PDF, and the print preview's first page,
// with the peak memory after each (it should not grow with the pages).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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

void writeInventory(const char* label, const QString& condition, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    const ReportWritten written =
        ReportOutput::writePdf(TMediaQD::create({}, condition, QStringLiteral("澜驿中学")), path);
    std::printf("%-28s %6d items %5d pages %8.2f s (cpu %.2f s)  peak %ld kB\n", label,
                written.details, written.pages, timer.elapsed() / 1000.0, cpuSeconds() - cpu,
                peakKilobytes());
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
    writeInventory("PDF, 10 000 items", QStringLiteral("bm_code<=10000"), dir.path() + "/10k.pdf");
    writeInventory("PDF, all items", QString(), dir.path() + "/all.pdf");
    return 0;
}
