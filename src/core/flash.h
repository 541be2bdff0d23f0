#pragma once

#include <QWidget>

class QLabel;

// The splash window shown during long preparations. Its message is the
// hand-over text at the moment it is created.
class TFlash : public QWidget {
    Q_OBJECT
public:
    explicit TFlash(QWidget* owner = nullptr);
    QLabel* lbView = nullptr;
    // Shows the window and paints it before the long work starts.
    void showNow();
};
