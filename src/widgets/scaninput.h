#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QLineEdit;

// Tells a desk scanner's input in a text box from typing: a scanner sends
// the whole code and Enter with a few milliseconds between the keys, faster
// than anyone types.
class ScanInput : public QObject {
public:
    // Watches the keys of edit; lives as long as edit.
    explicit ScanInput(QLineEdit* edit);

    // Asked when Enter reaches the box: the code a scanner has just sent, when
    // the box holds nothing else; empty when the text was typed.
    QString scannedCode();

    // Longest pause between the keys of one scan.
    static constexpr qint64 kKeyGapMs = 50;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QElapsedTimer lastKey_;
    QString burst_;  // the keys that came in quick succession up to the last one
};
