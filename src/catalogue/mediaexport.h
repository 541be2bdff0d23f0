#pragma once

#include <QDialog>

#include "exchange/exporter.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

// 导出资料: where the listed items go, as CSV (UTF-8 with a byte order mark,
// which spreadsheet programs read, or GBK for older programs), as an XLSX
// workbook, or as MARC records (MARC 21 or CNMARC, ISO 2709 or MARCXML).
// Controls are named for the tests.
class TMediaExport : public QDialog {
    Q_OBJECT
public:
    explicit TMediaExport(QWidget* owner = nullptr);

    // The path (with the format's extension when it has none), the format
    // and the CSV encoding chosen; no selection.
    ExportOptions options() const;

private:
    void browse();
    // The path's extension, the encoding and the record syntax follow the
    // format.
    void formatChanged();
    QString suffix() const;

    QLineEdit* edPath_;
    QRadioButton* rbCsv_;
    QRadioButton* rbXlsx_;
    QRadioButton* rbMarc21_;
    QRadioButton* rbCnmarc_;
    QComboBox* cbEncoding_;
    QComboBox* cbSyntax_;
};
