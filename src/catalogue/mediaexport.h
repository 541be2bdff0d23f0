#pragma once

#include <QDialog>

#include "exchange/exporter.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

// 导出资料: where the listed items go, as CSV (UTF-8 with a byte order mark,
// which spreadsheet programs read, or GBK for older programs) or as an
// XLSX workbook. Controls are named for the tests.
class TMediaExport : public QDialog {
    Q_OBJECT
public:
    explicit TMediaExport(QWidget* owner = nullptr);

    // The path (with the format's extension when it has none), the format
    // and the CSV encoding chosen; no selection.
    ExportOptions options() const;

private:
    void browse();
    // The path's extension and the encoding follow the format.
    void formatChanged();

    QLineEdit* edPath_;
    QRadioButton* rbCsv_;
    QRadioButton* rbXlsx_;
    QComboBox* cbEncoding_;
};
