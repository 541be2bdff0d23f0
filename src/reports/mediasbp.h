#pragma once

#include "reports/mediaqdp.h"

class QPushButton;

// "影音资料书本式目录打印": the inventory list dialog's selection (date range
// and media type), with the book-form catalogue as its report and a second
// output, the book-form text file. Both outputs follow the last refresh.
class TMediaSBP : public TMediaQDP {
    Q_OBJECT
public:
    explicit TMediaSBP(QWidget* parent = nullptr);

    QPushButton* btPrint1;

    void btPrint1Click();

protected:
    SqlText selectionSql() const override;
    void printReport() override;
};
