#include "core/modal.h"

#include <QDialog>
#include <QFileDialog>

namespace {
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
    if (modalHandler()) return modalHandler()(dialog);
    return dialog.exec();
}

void Modal::setHandler(Handler handler) {
    modalHandler() = std::move(handler);
}

QString FileDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                  const QString& filter) {
    if (saveHandler()) return saveHandler()(caption, suggested);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void FileDialogs::setSaveHandler(SaveHandler handler) {
    saveHandler() = std::move(handler);
}
