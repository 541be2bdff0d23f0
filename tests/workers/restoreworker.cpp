// Puts a backup in place of the database the settings store (LANYI_SETTINGS)
// names, as the command line's restore does, so that a test can kill it
// part-way:
//   restoreworker FILE
#include <QCoreApplication>
#include <QTextStream>

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/restore.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    try {
        TLibDM dm;
        QTextStream(stdout) << restoreDatabase(app.arguments().value(1)) << '\n';
    } catch (const DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return 1;
    }
    return 0;
}
