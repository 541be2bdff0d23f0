/*
 * Shows every modal dialog and the save-file dialog, either directly or through a handler a test
 * can install. The save dialog is forced to be Qt's own dialog, and a proxy model rewrites the
 * size, type and date columns of its file list in Chinese formats. Handlers are stored in
 * function-local statics and can be replaced at any time; an empty handler means the real dialog.
 */
#include "core/modal.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace {

// The file list writes sizes and dates in the machine's own locale, and the
// native dialog of the desktop speaks the desktop's language: the dialog
// is Qt's own, and its sizes and dates are written the Chinese way.
class ChineseFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Only display text is rewritten. Icons, sorting data and other roles pass through
        // unchanged, as does any model that is not a QFileSystemModel.
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        switch (index.column()) {
            case 1:
                // Column 1 (size) is only formatted for files; folders keep the source model's
                // text.
                if (!files->isDir(source)) return chinese.formattedDataSize(files->size(source));
                break;
            case 2:
                // Column 2 (type) replaces only the folder entry; files keep the source model's
                // type name.
                if (files->isDir(source)) return QStringLiteral("文件夹");
                break;
            case 3:
                // Column 3 (date modified) is always rewritten in the Chinese short format. Column
                // 0 (the name) is never touched.
                return chinese.toString(files->lastModified(source), QLocale::ShortFormat);
            default:
                break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

void speakChinese(QFileDialog& dialog) {
    // The proxy model only affects Qt's own dialog, so the native dialog is turned off first. The
    // proxy is parented to the dialog and is deleted with it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFileList(&dialog));
}

Modal::Handler& modalHandler() {
    static Modal::Handler handler;
    return handler;
}
FileDialogs::SaveHandler& saveHandler() {
    static FileDialogs::SaveHandler handler;
    return handler;
}
}  // namespace

int Modal::show(QDialog& dialog) {
    // A handler, when set, replaces exec completely and its return value is taken as the dialog's
    // result.
    if (modalHandler()) return modalHandler()(dialog);
    return dialog.exec();
}

void Modal::setHandler(Handler handler) {
    modalHandler() = std::move(handler);
}

QString FileDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                  const QString& filter) {
    // The handler receives only the caption and the suggested name. No dialog is built and the
    // filter is not used.
    if (saveHandler()) return saveHandler()(caption, suggested);
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    speakChinese(dialog);
    // Going through Modal::show means a modal handler can also drive this dialog. Anything other
    // than Accepted gives an empty name.
    if (Modal::show(dialog) != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

void FileDialogs::setSaveHandler(SaveHandler handler) {
    saveHandler() = std::move(handler);
}
