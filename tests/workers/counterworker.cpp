// Takes COUNT item codes from the counter of the database the settings store
// (LANYI_SETTINGS) names, one at a time or in blocks of BLOCK codes,
// retrying while another process holds the counter, and prints each code on
// its own line.
#include <QCoreApplication>
#include <QTextStream>

#include "core/dberror.h"
#include "data/counter.h"
#include "data/libdm.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    const int block = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1;
    QTextStream out(stdout);
    int locked = 0;
    try {
        TLibDM dm;
        for (int taken = 0; taken < count;) {
            try {
                const int first = block == 1 ? GetMaxBianMaID() : allocateCodeBlock(block);
                for (int code = first; code < first + block; ++code) out << code << '\n';
                taken += block;
            } catch (const CounterLockedError&) {
                ++locked;
            }
        }
    } catch (const DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return 1;
    }
    QTextStream(stderr) << "locked " << locked << '\n';
    return 0;
}
