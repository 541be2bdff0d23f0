// A second workstation printing labels or cards on the database the settings
// store (LANYI_SETTINGS) names: writes its own work table and prints what it
// read back for its report, one label or card per line.
//   worktableworker labels CALLNUMBER COPIES
//   worktableworker cards CODE...
#include <QApplication>
#include <QTextStream>

#include "core/dberror.h"
#include "data/libdm.h"
#include "print/cardtext.h"
#include "print/itemselection.h"
#include "print/labelgrid.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    try {
        TLibDM dm;
        if (args.value(0) == QLatin1String("labels")) {
            const QString entry = ItemSelection::displayEntry(
                ItemSelection::sortedEntry(ItemSelection::Kind::Labels, args.value(1),
                                           args.value(2).toInt(), QStringLiteral("题名"), 1),
                20);
            for (const LabelRow& row : writeLabelGrid(makeLabelGrid({entry})))
                for (const auto& label : row.cells)
                    if (!label[0].isEmpty()) out << label[0] << label[1] << '/' << label[2] << '\n';
        } else {
            QList<int> codes;
            for (const QString& code : args.mid(1)) codes << code.toInt();
            for (const CardItem& card : writePrintList(codes)) out << card.code << '\n';
        }
    } catch (const DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return 1;
    }
    return 0;
}
