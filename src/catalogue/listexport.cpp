#include "catalogue/listexport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "core/dberror.h"
#include "core/guard.h"
#include "core/messages.h"
#include "core/modal.h"
#include "exchange/exporter.h"
#include "exchange/importerror.h"
#include "exchange/textencoding.h"

void addListExport(QWidget* list, std::function<QString()> listCondition) {
    auto* action = new QAction(QString::fromUtf8(kExportCommand), list);
    action->setObjectName(QStringLiteral("acExport"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action->setShortcutContext(Qt::WindowShortcut);
    list->addAction(action);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, list,
                     [list, listCondition] { exportListedItems(list->window(), listCondition()); });
}

namespace {

// The file's name chooses what is written: .xlsx a workbook; .mrc MARC 21
// and .iso CNMARC records (ISO 2709, the extensions library systems use);
// .xml MARCXML, CNMARC when the name ends in .cnmarc.xml; anything else CSV.
void chooseFormat(ExportOptions& options) {
    const QString name = QFileInfo(options.path).fileName().toLower();
    options.format = ExportOptions::Format::Marc;
    options.marcSyntax = MarcSyntax::Iso2709;
    options.marcFlavour = MarcFlavour::Marc21;
    if (name.endsWith(QLatin1String(".xlsx"))) {
        options.format = ExportOptions::Format::Xlsx;
    } else if (name.endsWith(QLatin1String(".iso"))) {
        options.marcFlavour = MarcFlavour::Cnmarc;
    } else if (name.endsWith(QLatin1String(".xml"))) {
        options.marcSyntax = MarcSyntax::MarcXml;
        if (name.endsWith(QLatin1String(".cnmarc.xml"))) options.marcFlavour = MarcFlavour::Cnmarc;
    } else if (!name.endsWith(QLatin1String(".mrc"))) {
        options.format = ExportOptions::Format::Csv;
    }
}

}  // namespace

void exportListedItems(QWidget* owner, const QString& listCondition) {
    const QString caption = QStringLiteral("导出资料");
    QString path =
        FileDialogs::saveFileName(owner, caption, QStringLiteral("影音资料.csv"),
                                  QStringLiteral("CSV 文件 (*.csv);;Excel 工作簿 (*.xlsx);;"
                                                 "MARC 21 记录 (*.mrc);;CNMARC 记录 (*.iso);;"
                                                 "MARC 21 MARCXML (*.xml);;"
                                                 "CNMARC MARCXML (*.cnmarc.xml)"))
            .trimmed();
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    guard([&] {
        ExportOptions options;
        options.path = path;
        chooseFormat(options);
        options.encoding = TextEncoding::kUtf8;
        if (!listCondition.trimmed().isEmpty())
            options.conditionLines << QStringLiteral("where (") + listCondition + QLatin1Char(')');
        try {
            const ExportResult r = exportCatalogue(options);
            QString text = QStringLiteral("已导出资料%1条、节目%2个到“%3”")
                               .arg(r.items)
                               .arg(r.programmes)
                               .arg(QDir::toNativeSeparators(r.itemsPath));
            if (r.programmesPath != r.itemsPath)
                text += QStringLiteral("和“%1”").arg(QDir::toNativeSeparators(r.programmesPath));
            Messages::info(caption, text + QStringLiteral("。"));
        } catch (const ImportError& e) {
            Messages::error(caption, e.text());
        }
    });
}
