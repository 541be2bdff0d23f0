/*
 * An event filter on a line edit collects the printable text of keys that come at most kKeyGapMs
 * apart into burst_. scannedCode, asked at Enter, returns that burst only when the last key was
 * recent and the burst equals the box's whole trimmed text, and it resets the burst either way.
 */
#include "widgets/scaninput.h"

#include <QKeyEvent>
#include <QLineEdit>

ScanInput::ScanInput(QLineEdit* edit) : QObject(edit), edit_(edit) {
    edit->installEventFilter(this);
}

bool ScanInput::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty() || !key->text().at(0).isPrint()) return false;
    // A longer gap starts a new burst: typing A, pausing 80 ms, then B leaves burst_ as B.
    if (!lastKey_.isValid() || lastKey_.elapsed() > kKeyGapMs) burst_.clear();
    burst_ += key->text();
    lastKey_.start();
    // No key is consumed; the edit still receives every key.
    return false;
}

QString ScanInput::scannedCode() {
    // The time since the last key is checked too, so a burst followed by a pause before Enter
    // counts as typed.
    const bool quick = lastKey_.isValid() && lastKey_.elapsed() <= kKeyGapMs;
    const QString code = burst_.trimmed();
    burst_.clear();
    lastKey_.invalidate();
    if (!quick || code.isEmpty() || edit_->text().trimmed() != code) return {};
    return code;
}
