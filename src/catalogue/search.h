#pragma once

#include <QDialog>

// The query builder. The caller fills globals().queryFields, shows the
// dialog modally and then reads the condition from the hand-over text
// (empty: no condition), whichever button closed it.
class TSearch : public QDialog {
    Q_OBJECT
public:
    explicit TSearch(QWidget* owner = nullptr);
    ~TSearch() override;
};
