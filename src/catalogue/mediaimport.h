#pragma once

#include <QDialog>
#include <optional>

#include "exchange/importjob.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

// 导入资料: a file of items (and perhaps one of their programmes) read,
// mapped to the catalogue's fields, previewed with every failing cell
// marked, and then stored in one go. Every choice (encoding, separator,
// sheet, a column's field, duplicates, new media types) updates the
// preview at once. Controls are named for the tests.
class TMediaImport : public QDialog {
    Q_OBJECT
public:
    explicit TMediaImport(QWidget* owner = nullptr);

    // The file to import, as if chosen in the file dialog.
    void setItemsFile(const QString& path);
    // Empty: no programmes.
    void setProgrammesFile(const QString& path);
    // Programmes from a sheet of the items' workbook.
    void setProgrammesSheet(const QString& sheet);
    const std::optional<ImportSummary>& lastPreview() const { return preview_; }

    // Esc while importing cancels the import rather than closing the screen.
    void reject() override;

private:
    // Where the programmes come from.
    enum ProgrammeSource { NoProgrammes, ItemsWorkbook, OtherFile };

    void chooseFile(QLineEdit* edit);
    // The programme controls that apply to the source chosen, and the
    // sheets of the workbook the programmes are in.
    void programmeSourceChanged();
    // The file or how to read it changed: the mapping is recognised afresh.
    void fileChanged();
    void refreshPreview();
    void showMapping(QTableWidget* table, const SheetTotals& sheet, const QList<FieldName>& names);
    void showPreview(const ImportSummary& summary);
    void showUnknownTypes(const QStringList& names);
    ColumnMapping mappingOf(QTableWidget* table) const;
    ImportOptions options() const;
    void runImport();
    void saveMapping();
    void applySavedMapping();
    bool progress(qint64 done, qint64 total);
    void setWorking(bool working);
    // After the mapping rows are filled: Tab goes through their drop-downs.
    void chainMappingFocus();

    QLineEdit* edFile_;
    QComboBox* cbEncoding_;
    QComboBox* cbSeparator_;
    QComboBox* cbSheet_;
    QLabel* lbFormat_;
    QComboBox* cbProgrammeSource_;
    QLineEdit* edProgrammes_;
    QPushButton* btProgrammes_;
    QComboBox* cbProgrammeSheet_;
    QComboBox* cbProgrammeKey_;
    QTableWidget* tbMapping_;
    QTableWidget* tbProgrammeMapping_;
    QComboBox* cbMapping_;
    QLineEdit* edMappingName_;
    QTableWidget* tbPreview_;
    QLabel* lbTotals_;
    QListWidget* lwNewTypes_;
    QRadioButton* rbSkip_;
    QRadioButton* rbAdd_;
    QProgressBar* pbProgress_;
    QPushButton* btImport_;
    QPushButton* btCancel_;
    QPushButton* btExit_;

    std::optional<ImportSummary> preview_;
    // The workbooks whose sheets the sheet lists hold.
    QString sheetsOf_;
    QString programmeSheetsOf_;
    bool filling_ = false;
    bool working_ = false;
    bool cancelRequested_ = false;
};
