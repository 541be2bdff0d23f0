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

void exportListedItems(QWidget* owner, const QString& listCondition) {
    const QString caption = QStringLiteral("导出资料");
    QString path =
        FileDialogs::saveFileName(owner, caption, QStringLiteral("影音资料.csv"),
                                  QStringLiteral("CSV 文件 (*.csv);;Excel 工作簿 (*.xlsx)"))
            .trimmed();
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    guard([&] {
        ExportOptions options;
        options.path = path;
        options.format =
            QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
                ? ExportOptions::Format::Xlsx
                : ExportOptions::Format::Csv;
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
