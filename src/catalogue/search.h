#pragma once

#include <QDialog>
#include <QVector>
#include <memory>

#include "data/searchcondition.h"
#include "widgets/screenkeys.h"

namespace Ui {
class TSearch;
}

// The query builder. The caller fills globals().queryFields, shows the
// dialog modally and then reads the condition from the hand-over text
// (empty: no condition), whichever button closed it.
class TSearch : public QDialog {
    Q_OBJECT
public:
    explicit TSearch(QWidget* owner = nullptr);
    ~TSearch() override;

    // Esc and the cancel button leave no condition behind.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void cbFieldChange();
    void btAppendClick();
    void bbtRefreshClick();
    void bbtExitClick();

private:
    void FormShow();
    void fillLookupList(const QString& source);
    QWidget* shownValueControl() const;
    void focusOn(SearchCondition::Focus focus);
    KeyTable keyTable();

    std::unique_ptr<Ui::TSearch> ui;
    QVector<QueryField> fields_;
    bool firstAdded_ = false;
};
