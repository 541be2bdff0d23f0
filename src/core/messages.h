#pragma once

#include <QMessageBox>
#include <QString>

// Every message box of the program goes through here, so that a test can
// read back what an operator would have seen and choose the answers.
struct MessageRequest {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual QMessageBox::StandardButton show(const MessageRequest& request) = 0;
};

namespace Messages {
// Failures and notices: a caption and an OK button.
void info(const QString& caption, const QString& text);
void error(const QString& caption, const QString& text);
// A Yes/No question with a warning icon whose default button is No.
bool question(const QString& caption, const QString& text);
QMessageBox::StandardButton ask(const MessageRequest& request);
// The general error display for failures no screen handles itself.
void showError(const QString& text);

// Installs a sink in place of real message boxes; nullptr restores them.
void install(MessageSink* sink);
}  // namespace Messages
