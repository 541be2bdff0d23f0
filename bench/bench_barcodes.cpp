// bench_barcodes COUNT PDF [CSV]: COUNT barcode labels (one copy each of as
// many items) on A4 3x8 sheets written to PDF, with the time and the peak
// memory; CSV also writes the same codes and titles for glabels-3-batch
// (bench/barcodes-vs-glabels compares the two).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <ctime>

#include "benchtiming.h"
#include "print/barcodelabels.h"
#include "print/itemselection.h"

namespace {
constexpr int kFirstCode = 100001;

QString title(int i) {
    return QStringLiteral("影音资料第%1号").arg(i);
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_barcodes COUNT OUT.pdf [OUT.csv]\n");
        return 2;
    }
    QTemporaryDir dir;
    qputenv("LANYI_SETTINGS", (dir.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    const int count = QString::fromLocal8Bit(argv[1]).toInt();

    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries << ItemSelection::displayEntry(
            ItemSelection::sortedEntry(ItemSelection::Kind::Labels, QStringLiteral("I247.5/1"), 1,
                                       title(i), kFirstCode + i),
            20);
    if (argc > 3) {
        QFile csv(QString::fromLocal8Bit(argv[3]));
        if (!csv.open(QIODevice::WriteOnly)) return 1;
        QTextStream out(&csv);
        out << "code,title\n";
        for (int i = 0; i < count; ++i) out << kFirstCode + i << ',' << title(i) << '\n';
    }

    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    const ReportWritten written = ReportOutput::writePdf(
        barcodeLabelReportFor(entries, *findLabelStock(QStringLiteral("3x8")), 1,
                              {Symbology::Code128, QStringLiteral("澜驿实验中学"), {}}),
        QString::fromLocal8Bit(argv[2]));
    std::printf("barcode labels %6d labels %5d pages %8.2f s (cpu %.2f s)  peak %ld kB\n", count,
                written.pages, timer.elapsed() / 1000.0,
                double(std::clock() - cpu) / CLOCKS_PER_SEC, peakKilobytes());
    return 0;
}
