#pragma once

#include <QDialog>
#include <functional>

#include "data/sqltext.h"
#include "print/reportrange.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QTableView;
class QVBoxLayout;

// The print dialog of a report with a cataloguing-date range: the date group,
// refresh, print and exit, the wait notice and the result grid. A report's
// dialog adds its own selection controls (watched, so that changing them
// disables printing), its statement, its grid columns and its report.
//
// Printing is enabled only by a refresh that found rows, and disabled again by
// any change of a selection control, so what prints is what was refreshed.
class TDateRangeDialog : public QDialog {
    Q_OBJECT
public:
    QGroupBox* GroupBox1;
    QRadioButton* rdbToday;
    QRadioButton* rdbMonth;
    QRadioButton* rdbAllDate;
    QRadioButton* rsbSelDate;
    QLabel* lbBegin;
    QDateEdit* dtBegin;
    QLabel* lbEnd;
    QDateEdit* dtEnd;
    QPushButton* btRefresh;
    QPushButton* btPrint;
    QPushButton* btExit;
    QLabel* lbWait;
    QGroupBox* GroupBox3;
    QTableView* DBGrid1;

    RangeChoice choice() const;

    void btRefreshClick();
    void btPrintClick();
    void btExitClick();

protected:
    TDateRangeDialog(const QString& caption, const QString& printCaption, QWidget* parent);

    // Before the statement is built (a dialog sets its hand-over condition here).
    virtual void prepareSelection() {}
    // The selection, built from the process-wide range the refresh just set.
    virtual SqlText selectionSql() const = 0;
    // Column captions and widths of the result grid after a refresh.
    virtual void formatGrid() {}
    // Creates the report of btPrint and shows it in the print preview.
    virtual void printReport() = 0;

    // Where a dialog puts its own selection group, beside the date group.
    QVBoxLayout* optionsColumn() const { return options_; }
    // Any change of this control disables printing.
    void watch(QComboBox* control);
    // Another output button of the same selection (a second report, a text
    // file): enabled and disabled with btPrint. Its click is the dialog's own;
    // a printed report goes through printWith().
    void addOutputButton(QPushButton* button);
    // The print rule: the paper notice, the wait notice while the report is
    // made and previewed.
    void printWith(const std::function<void()>& makeAndPreview);
    // Fixes the dialog's size once the dialog's own controls are in place,
    // and centres it on the screen.
    void finishLayout();

    QSqlQueryModel* qrMain;

private:
    void rangeChoiceClick();
    void setPrintEnabled(bool enabled);

    QVBoxLayout* options_;
    QVBoxLayout* buttons_;
    QList<QPushButton*> outputs_;
};
