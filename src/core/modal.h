#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Every modal screen is shown through here; a test installs a handler that
// drives the dialog (fills fields, presses buttons) and returns its result.
namespace Modal {
using Handler = std::function<int(QDialog&)>;
int show(QDialog& dialog);
void setHandler(Handler handler);
}  // namespace Modal

// The save-file dialog, for the same reason. Without a handler it is Qt's
// own dialog in Chinese whatever the machine's language, shown through
// Modal::show.
namespace FileDialogs {
using SaveHandler = std::function<QString(const QString& caption, const QString& suggested)>;
QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter);
void setSaveHandler(SaveHandler handler);
}  // namespace FileDialogs
