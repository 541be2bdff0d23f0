// Another workstation importing FILE into the database the settings store
// (LANYI_SETTINGS) names, retrying while another process holds the item-code
// counter; prints the items added.
#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

#include "core/dberror.h"
#include "data/counter.h"
#include "data/libdm.h"
#include "exchange/importerror.h"
#include "exchange/importjob.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    try {
        TLibDM dm;
        ImportOptions options;
        options.itemsPath = QString::fromLocal8Bit(argv[1]);
        ImportJob job(options);
        job.preview();
        for (int attempt = 0;; ++attempt) {
            try {
                const ImportSummary done =
                    job.run({QStringLiteral("ws2"), QStringLiteral("二号机")}, QDate(2024, 3, 2));
                QTextStream(stdout) << done.items.toAdd << '\n';
                return 0;
            } catch (const CounterLockedError&) {
                if (attempt == 100) throw;
                QThread::msleep(100);
            }
        }
    } catch (const DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
    } catch (const ImportError& e) {
        QTextStream(stderr) << e.text() << '\n';
    }
    return 1;
}
