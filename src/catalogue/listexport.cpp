/*
 * Adds an export action to item lists and carries out the export it triggers. addListExport puts
 * the action in the list's context menu and binds it to Ctrl+E. When triggered, it reads the
 * list's current condition and calls exportListedItems. That function asks TMediaExport for the
 * options, narrows them to the condition, runs exportCatalogue and reports the counts and paths,
 * or the error text.
 */
#include "catalogue/listexport.h"

#include <QAction>
#include <QDir>
#include <QWidget>

#include "catalogue/mediaexport.h"
#include "core/dberror.h"
#include "core/guard.h"
#include "core/messages.h"
#include "core/modal.h"
#include "exchange/exporter.h"
#include "exchange/importerror.h"

void addListExport(QWidget* list, std::function<QString()> listCondition) {
    auto* action = new QAction(QString::fromUtf8(kExportCommand), list);
    action->setObjectName(QStringLiteral("acExport"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action->setShortcutContext(Qt::WindowShortcut);
    list->addAction(action);
    // ActionsContextMenu makes the list's right-click menu show its actions, this one among them.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // listCondition is called when the action fires, so the export follows the condition the list
    // shows at that moment. The dialog's owner is the list's window.
    QObject::connect(action, &QAction::triggered, list,
                     [list, listCondition] { exportListedItems(list->window(), listCondition()); });
}

void exportListedItems(QWidget* owner, const QString& listCondition) {
    TMediaExport dialog(owner);
    if (Modal::show(dialog) != QDialog::Accepted) return;
    const QString caption = dialog.windowTitle();
    guard([&] {
        ExportOptions options = dialog.options();
        // A blank condition adds no line. Otherwise a condition A becomes the line "where (A)".
        if (!listCondition.trimmed().isEmpty())
            options.conditionLines << QStringLiteral("where (") + listCondition + QLatin1Char(')');
        try {
            const ExportResult r = exportCatalogue(options);
            QString text = QStringLiteral("已导出资料%1条、节目%2个到“%3”")
                               .arg(r.items)
                               .arg(r.programmes)
                               .arg(QDir::toNativeSeparators(r.itemsPath));
            // A second path is named only when the programmes went to a different file from the
            // items.
            if (r.programmesPath != r.itemsPath)
                text += QStringLiteral("和“%1”").arg(QDir::toNativeSeparators(r.programmesPath));
            text += QStringLiteral("。");
            if (r.replaced > 0)
                text += QStringLiteral("有%1个字符GBK编码没有，写成了“?”。").arg(r.replaced);
            Messages::info(caption, text);
        } catch (const ImportError& e) {
            Messages::error(caption, e.text());
        }
    });
}
