/*
 * Routes every message box through one sink. Normally this is a real QMessageBox, but a test can
 * install its own sink with Messages::install. The helpers only differ in the icon, the buttons
 * and the default button they pass in a MessageRequest. The sink chosen when a message is shown
 * decides where that message goes.
 */
#include "core/messages.h"

#include <QApplication>

#include "core/globals.h"

namespace {

class BoxSink : public MessageSink {
public:
    QMessageBox::StandardButton show(const MessageRequest& request) override {
        // The box is parented to whichever window is active, so it sits over the screen that
        // raised it. It is modal through exec.
        QMessageBox box(request.icon, request.caption, request.text, request.buttons,
                        QApplication::activeWindow());
        box.setDefaultButton(request.defaultButton);
        // For a box with standard buttons, exec returns the standard button that was pressed.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

// Returns a reference to a function-local pointer, so install can change it and sink can read it
// without a global that depends on initialization order.
MessageSink*& installed() {
    static MessageSink* sink = nullptr;
    return sink;
}

MessageSink& sink() {
    static BoxSink boxes;
    // A null sink falls back to real boxes, so install(nullptr) restores them.
    return installed() ? *installed() : boxes;
}

}  // namespace

namespace Messages {

void info(const QString& caption, const QString& text) {
    sink().show({caption, text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok});
}

void error(const QString& caption, const QString& text) {
    sink().show({caption, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok});
}

bool question(const QString& caption, const QString& text) {
    // Only an explicit Yes counts as true. No, or a closed box, gives false.
    return sink().show({caption, text, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No}) == QMessageBox::Yes;
}

QMessageBox::StandardButton ask(const MessageRequest& request) {
    return sink().show(request);
}

void showError(const QString& text) {
    // Captioned with the program's title, as the default error box of a desktop program is.
    sink().show({kProgramTitle, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok});
}

// The sink is not owned here; it has to outlive every message shown while it is installed.
void install(MessageSink* sink) {
    installed() = sink;
}

}  // namespace Messages
