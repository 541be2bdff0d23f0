/*
 * Lets the operator import items and their programmes from the files the chooser offers, and see
 * beforehand what will happen. Each change of file, read option, column mapping or duplicate
 * choice rebuilds ImportOptions from the widgets and asks an ImportJob for a preview. The
 * preview's totals fill the mapping tables, the list of unknown media types, the preview grid and
 * the totals line. filling_ mutes these refreshes while the dialog sets its own widgets. working_
 * and cancelRequested_ let Cancel and reject stop a running import through the progress callback.
 */
#include "catalogue/mediaimport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "core/clock.h"
#include "core/dberror.h"
#include "core/globals.h"
#include "core/guard.h"
#include "core/messages.h"
#include "core/modal.h"
#include "exchange/importerror.h"
#include "exchange/textencoding.h"
#include "exchange/xlsxreader.h"

namespace {

const QString kCaption = QStringLiteral("导入资料");
// Background of a cell that cannot be imported. kDuplicate colours the row-number cell of a
// duplicate row.
const QColor kFailed(255, 200, 200);
const QColor kDuplicate(255, 240, 180);

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Tooltip for a duplicate row. None gives an empty text.
QString duplicateText(Duplicate d) {
    switch (d) {
        case Duplicate::InDatabase:
            return QStringLiteral("与数据库中的资料重复");
        case Duplicate::InFile:
            return QStringLiteral("与文件中前面的行重复");
        case Duplicate::None:
            break;
    }
    return QString();
}

}  // namespace

TMediaImport::TMediaImport(QWidget* owner) : QDialog(owner) {
    setWindowTitle(kCaption);
    resize(1000, 720);
    auto* layout = new QVBoxLayout(this);

    auto* files = new QGroupBox(QStringLiteral("文件"), this);
    auto* form = new QFormLayout(files);
    const auto label = [files](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, files);
        l->setBuddy(buddy);
        return l;
    };
    auto* fileLine = new QHBoxLayout;
    edFile_ = named(new QLineEdit(files), "edFile");
    auto* btFile = named(new QPushButton(QStringLiteral("选择(&B)..."), files), "btFile");
    fileLine->addWidget(edFile_);
    fileLine->addWidget(btFile);
    form->addRow(label(QStringLiteral("资料文件(&F)："), edFile_), fileLine);
    auto* readLine = new QHBoxLayout;
    cbEncoding_ = named(new QComboBox(files), "cbEncoding");
    // The automatic entries carry an empty string. options() passes it on as the encoding, and an
    // empty separator is left unset.
    cbEncoding_->addItem(QStringLiteral("自动识别"), QString());
    for (const QString& name : TextEncoding::names()) cbEncoding_->addItem(name, name);
    cbSeparator_ = named(new QComboBox(files), "cbSeparator");
    cbSeparator_->addItem(QStringLiteral("自动识别"), QString());
    cbSeparator_->addItem(QStringLiteral("逗号"), QStringLiteral(","));
    cbSeparator_->addItem(QStringLiteral("分号"), QStringLiteral(";"));
    cbSeparator_->addItem(QStringLiteral("制表符"), QStringLiteral("\t"));
    cbSheet_ = named(new QComboBox(files), "cbSheet");
    lbFormat_ = named(new QLabel(files), "lbFormat");
    readLine->addWidget(label(QStringLiteral("编码(&N)："), cbEncoding_));
    readLine->addWidget(cbEncoding_);
    readLine->addWidget(label(QStringLiteral("分隔符(&S)："), cbSeparator_));
    readLine->addWidget(cbSeparator_);
    readLine->addWidget(label(QStringLiteral("工作表(&W)："), cbSheet_));
    readLine->addWidget(cbSheet_);
    readLine->addWidget(lbFormat_, 1);
    form->addRow(QString(), readLine);
    auto* programmeLine = new QHBoxLayout;
    cbProgrammeSource_ = named(new QComboBox(files), "cbProgrammeSource");
    // The entries carry NoProgrammes, ItemsWorkbook or OtherFile as data, which
    // programmeSourceChanged and options() read back.
    cbProgrammeSource_->addItem(QStringLiteral("没有节目"), NoProgrammes);
    cbProgrammeSource_->addItem(QStringLiteral("资料工作簿中的一张工作表"), ItemsWorkbook);
    cbProgrammeSource_->addItem(QStringLiteral("另一个文件"), OtherFile);
    edProgrammes_ = named(new QLineEdit(files), "edProgrammes");
    btProgrammes_ = named(new QPushButton(QStringLiteral("选择(&R)..."), files), "btProgrammes");
    cbProgrammeSheet_ = named(new QComboBox(files), "cbProgrammeSheet");
    programmeLine->addWidget(cbProgrammeSource_);
    programmeLine->addWidget(edProgrammes_, 1);
    programmeLine->addWidget(btProgrammes_);
    programmeLine->addWidget(label(QStringLiteral("工作表(&H)："), cbProgrammeSheet_));
    programmeLine->addWidget(cbProgrammeSheet_);
    form->addRow(label(QStringLiteral("节目(&P)："), cbProgrammeSource_), programmeLine);
    cbProgrammeKey_ = named(new QComboBox(files), "cbProgrammeKey");
    // The position carries the meaning: options() treats index 1 as matching programmes by
    // standard number and index 0 as matching by the items' numbering column.
    cbProgrammeKey_->addItem(QStringLiteral("资料文件中的编号（“编号”或“序号”列）"));
    cbProgrammeKey_->addItem(QStringLiteral("标准编号（ISBN/ISRC）"));
    cbProgrammeKey_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* keyLine = new QHBoxLayout;
    keyLine->addWidget(cbProgrammeKey_);
    keyLine->addStretch(1);
    form->addRow(label(QStringLiteral("节目按此对应资料(&K)："), cbProgrammeKey_), keyLine);
    layout->addWidget(files);

    auto* middle = new QHBoxLayout;
    auto* mapping = new QGroupBox(QStringLiteral("列的对应"), this);
    auto* mappingLayout = new QVBoxLayout(mapping);
    auto* tables = new QHBoxLayout;
    // Both mapping tables are built alike: one row per file column, with the file's header in
    // column 0 and a drop-down in column 1. Row height follows a combo box so the drop-downs fit.
    for (QTableWidget** table : {&tbMapping_, &tbProgrammeMapping_}) {
        *table = new QTableWidget(0, 2, mapping);
        (*table)->setHorizontalHeaderLabels(
            {QStringLiteral("文件中的列"), QStringLiteral("导入为")});
        (*table)->horizontalHeader()->setStretchLastSection(true);
        (*table)->verticalHeader()->hide();
        (*table)->verticalHeader()->setDefaultSectionSize(QComboBox().sizeHint().height());
        // Tab leaves the table for its drop-downs (chainMappingFocus).
        (*table)->setTabKeyNavigation(false);
        tables->addWidget(*table);
    }
    mappingLayout->addLayout(tables);
    tbMapping_->setObjectName(QStringLiteral("tbMapping"));
    tbProgrammeMapping_->setObjectName(QStringLiteral("tbProgrammeMapping"));
    auto* savedLine = new QHBoxLayout;
    cbMapping_ = named(new QComboBox(mapping), "cbMapping");
    // Index 0 is a placeholder, and applySavedMapping ignores it.
    cbMapping_->addItem(QStringLiteral("（保存过的对应）"));
    cbMapping_->addItems(SavedMappings::names());
    edMappingName_ = named(new QLineEdit(mapping), "edMappingName");
    edMappingName_->setPlaceholderText(QStringLiteral("名称"));
    auto* btSaveMapping =
        named(new QPushButton(QStringLiteral("保存对应(&M)"), mapping), "btSaveMapping");
    savedLine->addWidget(cbMapping_);
    savedLine->addWidget(edMappingName_);
    savedLine->addWidget(btSaveMapping);
    mappingLayout->addLayout(savedLine);
    middle->addWidget(mapping, 2);

    auto* choices = new QGroupBox(QStringLiteral("重复的资料与新的媒体类型"), this);
    auto* choicesLayout = new QVBoxLayout(choices);
    rbSkip_ = named(new QRadioButton(QStringLiteral("跳过重复的资料(&D)"), choices), "rbSkip");
    rbAdd_ = named(new QRadioButton(QStringLiteral("重复的资料也导入(&A)"), choices), "rbAdd");
    // Skipping duplicates is the default. rbAdd_ sets options().addDuplicates.
    rbSkip_->setChecked(true);
    choicesLayout->addWidget(rbSkip_);
    choicesLayout->addWidget(rbAdd_);
    lwNewTypes_ = named(new QListWidget(choices), "lwNewTypes");
    auto* newTypes = new QLabel(
        QStringLiteral("文件中有、数据库中没有的媒体类型(&T)\n（勾选的作为新类型添加）："),
        choices);
    newTypes->setBuddy(lwNewTypes_);
    choicesLayout->addWidget(newTypes);
    choicesLayout->addWidget(lwNewTypes_);
    middle->addWidget(choices, 1);
    layout->addLayout(middle, 3);

    tbPreview_ = named(new QTableWidget(this), "tbPreview");
    tbPreview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbPreview_->setTabKeyNavigation(false);
    tbPreview_->verticalHeader()->hide();  // the first column has the file's row numbers
    auto* previewLabel = new QLabel(QStringLiteral("预览(&V)：文件的前几行按导入后的样子显示，"
                                                   "红色的格子不能导入（鼠标停在上面可看原因），"
                                                   "黄色的行是重复的资料"),
                                    this);
    previewLabel->setBuddy(tbPreview_);
    layout->addWidget(previewLabel);
    layout->addWidget(tbPreview_, 2);
    lbTotals_ = named(new QLabel(this), "lbTotals");
    lbTotals_->setWordWrap(true);
    layout->addWidget(lbTotals_);

    auto* buttons = new QHBoxLayout;
    pbProgress_ = named(new QProgressBar(this), "pbProgress");
    // Progress is shown in thousandths: progress() scales done/total to 0 to 1000.
    pbProgress_->setRange(0, 1000);
    pbProgress_->setValue(0);
    btImport_ = named(new QPushButton(QStringLiteral("导入(&I)"), this), "btImport");
    btCancel_ = named(new QPushButton(QStringLiteral("取消(&C)"), this), "btCancel");
    btExit_ = named(new QPushButton(QStringLiteral("退出(&Q)"), this), "btExit");
    // Import stays disabled until a preview finds rows to add. Cancel is enabled only while an
    // import runs (setWorking).
    btImport_->setEnabled(false);
    btCancel_->setEnabled(false);
    buttons->addWidget(pbProgress_, 1);
    buttons->addWidget(btImport_);
    buttons->addWidget(btCancel_);
    buttons->addWidget(btExit_);
    layout->addLayout(buttons);

    // Both choosers end in fileChanged, and so does finishing an edit of either path.
    connect(btFile, &QPushButton::clicked, this, [this] { chooseFile(edFile_); });
    connect(btProgrammes_, &QPushButton::clicked, this, [this] { chooseFile(edProgrammes_); });
    connect(edFile_, &QLineEdit::editingFinished, this, &TMediaImport::fileChanged);
    connect(edProgrammes_, &QLineEdit::editingFinished, this, &TMediaImport::fileChanged);
    // A change of encoding, separator, sheet or key goes through fileChanged. That clears both
    // mapping tables, so the columns are mapped afresh.
    for (QComboBox* box : {cbEncoding_, cbSeparator_, cbSheet_, cbProgrammeKey_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_) fileChanged();
        });
    connect(cbProgrammeSource_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) fileChanged();
    });
    // A new programme sheet rebuilds only the programme mapping. The item mapping and the sheet
    // lists stay as they are.
    connect(cbProgrammeSheet_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        tbProgrammeMapping_->setRowCount(0);
        refreshPreview();
    });
    connect(rbAdd_, &QRadioButton::toggled, this, &TMediaImport::refreshPreview);
    // Ticking a new type refreshes the preview. The guard keeps items added by showUnknownTypes
    // from triggering a refresh.
    connect(lwNewTypes_, &QListWidget::itemChanged, this, [this] {
        if (!filling_) refreshPreview();
    });
    // activated fires only on a choice by the operator, not when saveMapping sets the current
    // text.
    connect(cbMapping_, &QComboBox::activated, this, &TMediaImport::applySavedMapping);
    connect(btSaveMapping, &QPushButton::clicked, this, &TMediaImport::saveMapping);
    connect(btImport_, &QPushButton::clicked, this, &TMediaImport::runImport);
    // Only sets the flag. The running job sees it through progress().
    connect(btCancel_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
    connect(btExit_, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the enabled states for an empty items path: the workbook source is off, and the
    // programme widgets follow the no-programmes choice.
    programmeSourceChanged();
}

// setText emits no editingFinished, so fileChanged is called here.
void TMediaImport::setItemsFile(const QString& path) {
    edFile_->setText(path);
    fileChanged();
}

// The source and the path are set under filling_, so the source box's signal cannot start a
// refresh with the old path. An empty path selects no programmes.
void TMediaImport::setProgrammesFile(const QString& path) {
    filling_ = true;
    cbProgrammeSource_->setCurrentIndex(
        cbProgrammeSource_->findData(path.isEmpty() ? NoProgrammes : OtherFile));
    edProgrammes_->setText(path);
    filling_ = false;
    fileChanged();
}

// Expects the items workbook to be set first, or programmeSourceChanged falls back to no
// programmes. The sheets are listed before setCurrentText, which picks one of them by name.
void TMediaImport::setProgrammesSheet(const QString& sheet) {
    filling_ = true;
    cbProgrammeSource_->setCurrentIndex(cbProgrammeSource_->findData(ItemsWorkbook));
    programmeSourceChanged();
    cbProgrammeSheet_->setCurrentText(sheet);
    filling_ = false;
    fileChanged();
}

// While an import runs, Esc or closing the window only asks the job to stop, and the dialog stays
// open.
void TMediaImport::reject() {
    if (working_)
        cancelRequested_ = true;
    else
        QDialog::reject();
}

void TMediaImport::chooseFile(QLineEdit* edit) {
    // Starts in the folder of the path already given. DontUseNativeDialog keeps Qt's own file
    // dialog.
    QFileDialog dialog(this, QStringLiteral("选择要导入的文件"), QFileInfo(edit->text()).path(),
                       QStringLiteral("资料清单 (*.csv *.txt *.xlsx);;"
                                      "MARC记录 (*.mrc *.iso *.marc *.xml);;所有文件 (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (Modal::show(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The first selected file is used. setText emits no editingFinished, hence the explicit
    // fileChanged.
    edit->setText(dialog.selectedFiles().first());
    fileChanged();
}

namespace {

bool isWorkbook(const QString& path) {
    // Case-insensitive, so "LIST.XLSX" counts. Any other extension is handled by fileChanged as a
    // text file.
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

// Lists the sheets of a workbook, unless they are listed already; a
// workbook that cannot be read is said by the preview.
void listSheets(QComboBox* box, QString& listedFor, const QString& path) {
    // With the same path and a filled list nothing changes, so the operator's sheet choice
    // survives a refresh.
    if (listedFor == path && box->count() > 0) return;
    box->clear();
    listedFor = path;
    if (!isWorkbook(path)) return;
    try {
        box->addItems(XlsxReader::sheetNames(path));
    } catch (const ImportError&) {
        // Forgetting the path makes the next call try to read the workbook again.
        listedFor.clear();
    }
}

}  // namespace

void TMediaImport::fileChanged() {
    // filling_ stays set while the combo boxes are cleared and refilled, so their signals do not
    // re-enter fileChanged. A single refreshPreview follows.
    filling_ = true;
    const QString path = edFile_->text().trimmed();
    const bool workbook = isWorkbook(path);
    cbEncoding_->setEnabled(!workbook);
    cbSeparator_->setEnabled(!workbook);
    cbSheet_->setEnabled(workbook);
    listSheets(cbSheet_, sheetsOf_, path);
    programmeSourceChanged();
    // Clearing both tables makes refreshPreview rebuild them from the preview's headers and
    // mappings.
    tbMapping_->setRowCount(0);
    tbProgrammeMapping_->setRowCount(0);
    filling_ = false;
    refreshPreview();
}

void TMediaImport::programmeSourceChanged() {
    // Saves and restores filling_, so this works both inside fileChanged and on its own.
    const bool wasFilling = std::exchange(filling_, true);
    const QString itemsPath = edFile_->text().trimmed();
    auto* source = qobject_cast<QStandardItemModel*>(cbProgrammeSource_->model());
    // The box's model is the QStandardItemModel a QComboBox creates by default, whose items can be
    // disabled one at a time.
    source->item(cbProgrammeSource_->findData(ItemsWorkbook))->setEnabled(isWorkbook(itemsPath));
    // A text items file has no workbook to hold programmes, so that choice falls back to none.
    if (cbProgrammeSource_->currentData() == ItemsWorkbook && !isWorkbook(itemsPath))
        cbProgrammeSource_->setCurrentIndex(cbProgrammeSource_->findData(NoProgrammes));
    const int chosen = cbProgrammeSource_->currentData().toInt();
    edProgrammes_->setEnabled(chosen == OtherFile);
    btProgrammes_->setEnabled(chosen == OtherFile);
    cbProgrammeKey_->setEnabled(chosen != NoProgrammes);
    // No programmes gives an empty path, so listSheets empties the sheet box and it is disabled
    // below.
    const QString workbook = chosen == ItemsWorkbook ? itemsPath
                             : chosen == OtherFile   ? edProgrammes_->text().trimmed()
                                                     : QString();
    // before shows whether the list was just refilled for another workbook, and only then is a
    // default sheet chosen. For example, items on sheet 0 of three sheets give programmes sheet 1,
    // and a one-sheet workbook keeps sheet 0 through min(1, 0).
    const QString before = programmeSheetsOf_;
    listSheets(cbProgrammeSheet_, programmeSheetsOf_, workbook);
    // In the items' workbook the programmes are first looked for on the
    // sheet after the items' sheet, where an export puts them.
    if (chosen == ItemsWorkbook && before != programmeSheetsOf_)
        cbProgrammeSheet_->setCurrentIndex(
            std::min(cbSheet_->currentIndex() + 1, cbProgrammeSheet_->count() - 1));
    cbProgrammeSheet_->setEnabled(cbProgrammeSheet_->count() > 0);
    filling_ = wasFilling;
}

// Row i stands for file column i. A row without a drop-down maps to 0, meaning not imported.
ColumnMapping TMediaImport::mappingOf(QTableWidget* table) const {
    ColumnMapping mapping;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
        mapping.setField(row, box ? box->currentData().toInt() : 0);
    }
    return mapping;
}

ImportOptions TMediaImport::options() const {
    ImportOptions o;
    o.itemsPath = edFile_->text().trimmed();
    o.itemsRead.encoding = cbEncoding_->currentData().toString();
    const QString separator = cbSeparator_->currentData().toString();
    // Only the first character is used. The automatic choice leaves the separator as ImportOptions
    // already has it.
    if (!separator.isEmpty()) o.itemsRead.separator = separator.at(0);
    o.itemsRead.sheet = cbSheet_->currentText();
    o.itemMapping = mappingOf(tbMapping_);
    switch (cbProgrammeSource_->currentData().toInt()) {
        case ItemsWorkbook:
            // Programmes from the items' workbook share its path and differ only by sheet. With no
            // programmes the path stays empty.
            o.programmesPath = o.itemsPath;
            break;
        case OtherFile:
            o.programmesPath = edProgrammes_->text().trimmed();
            break;
        default:
            break;
    }
    // Programme files are read with the items' encoding, and no separator is set for them here.
    o.programmesRead.encoding = o.itemsRead.encoding;
    o.programmesRead.sheet = cbProgrammeSheet_->currentText();
    o.programmeMapping = mappingOf(tbProgrammeMapping_);
    // Index 1 is the standard-number entry.
    o.programmeKeyIsBookid = cbProgrammeKey_->currentIndex() == 1;
    o.addDuplicates = rbAdd_->isChecked();
    // Only ticked unknown types are asked to be added.
    for (int i = 0; i < lwNewTypes_->count(); ++i)
        if (lwNewTypes_->item(i)->checkState() == Qt::Checked)
            o.newTypes << lwNewTypes_->item(i)->text();
    return o;
}

void TMediaImport::refreshPreview() {
    if (filling_) return;
    // Cleared first, so after a failed preview there is no mapping to save and Import stays
    // disabled.
    preview_.reset();
    btImport_->setEnabled(false);
    if (edFile_->text().trimmed().isEmpty()) {
        lbTotals_->setText(QStringLiteral("请选择要导入的文件。"));
        return;
    }
    try {
        // Built from the current widgets. An empty mapping table gives an empty mapping, and the
        // mapping the preview returns then fills the boxes.
        ImportJob job(options());
        preview_ = job.preview();
    } catch (const ImportError& e) {
        lbTotals_->setText(e.text());
        tbPreview_->clear();
        tbPreview_->setRowCount(0);
        return;
    } catch (const DbError& e) {
        lbTotals_->setText(e.text());
        return;
    }
    filling_ = true;
    lbFormat_->setText(preview_->items.description);
    // Tables are filled only when empty, so the operator's column choices survive refreshes until
    // fileChanged clears them.
    if (tbMapping_->rowCount() == 0) showMapping(tbMapping_, preview_->items, itemColumnNames());
    if (tbProgrammeMapping_->rowCount() == 0)
        showMapping(tbProgrammeMapping_, preview_->programmes, programmeColumnNames());
    // The programme table is hidden when the preview found no programme columns.
    tbProgrammeMapping_->setVisible(!preview_->programmes.header.isEmpty());
    // Tab order is chained again on every refresh, because the boxes may have been created anew.
    chainMappingFocus();
    showUnknownTypes(preview_->unknownTypes);
    filling_ = false;
    showPreview(*preview_);
    // Import is enabled only when at least one item would be added.
    btImport_->setEnabled(preview_->items.toAdd > 0);
}

void TMediaImport::showMapping(QTableWidget* table, const SheetTotals& sheet,
                               const QList<FieldName>& names) {
    // One row per header column. Each box lists the not-imported entry (0) and then the fields,
    // and starts at the field the preview mapped, or blank when findData finds none.
    table->setRowCount(int(sheet.header.size()));
    for (int column = 0; column < sheet.header.size(); ++column) {
        table->setItem(column, 0, new QTableWidgetItem(sheet.header[column]));
        auto* box = new QComboBox(table);
        box->addItem(QStringLiteral("（不导入）"), 0);
        for (const FieldName& name : names) box->addItem(name.caption, name.field);
        box->setCurrentIndex(box->findData(sheet.mapping.fieldOf(column)));
        // Connected after the starting index is set, so building the table triggers no refresh.
        connect(box, &QComboBox::currentIndexChanged, this, &TMediaImport::refreshPreview);
        table->setCellWidget(column, 1, box);
    }
}

void TMediaImport::chainMappingFocus() {
    // The tables do not take Tab themselves, so Tab runs: item table, its drop-downs, programme
    // table, its drop-downs, then the saved-mapping box.
    QWidget* previous = tbMapping_;
    for (QTableWidget* table : {tbMapping_, tbProgrammeMapping_}) {
        if (table == tbProgrammeMapping_) {
            QWidget::setTabOrder(previous, tbProgrammeMapping_);
            previous = tbProgrammeMapping_;
        }
        for (int row = 0; row < table->rowCount(); ++row)
            if (QWidget* box = table->cellWidget(row, 1)) {
                QWidget::setTabOrder(previous, box);
                previous = box;
            }
    }
    QWidget::setTabOrder(previous, cbMapping_);
}

void TMediaImport::showUnknownTypes(const QStringList& names) {
    for (const QString& name : names) {
        // Names already listed are skipped, so the operator's ticks survive refreshes. Names are
        // only added here, never removed.
        if (!lwNewTypes_->findItems(name, Qt::MatchExactly).isEmpty()) continue;
        auto* item = new QListWidgetItem(name, lwNewTypes_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Starts unticked. The itemChanged signal this raises is muted by filling_, which
        // refreshPreview sets around this call.
        item->setCheckState(Qt::Unchecked);
    }
}

void TMediaImport::showPreview(const ImportSummary& s) {
    const QStringList& header = s.items.header;
    tbPreview_->clear();
    // Column 0 holds the file's row number, and file column c shows in grid column c + 1.
    tbPreview_->setColumnCount(int(header.size()) + 1);
    tbPreview_->setHorizontalHeaderLabels(QStringList{QStringLiteral("行")} + header);
    tbPreview_->setRowCount(int(s.items.firstRows.size()));
    for (int r = 0; r < s.items.firstRows.size(); ++r) {
        const PreviewRow& row = s.items.firstRows[r];
        auto* number = new QTableWidgetItem(QString::number(row.rowNumber));
        if (row.duplicate != Duplicate::None) {
            number->setBackground(kDuplicate);
            number->setToolTip(duplicateText(row.duplicate));
        }
        // Warnings, when present, replace the duplicate text in the tooltip, while the yellow
        // background stays.
        if (!row.warnings.isEmpty()) number->setToolTip(row.warnings.join(QLatin1Char('\n')));
        tbPreview_->setItem(r, 0, number);
        for (int column = 0; column < header.size(); ++column) {
            const int field = s.items.mapping.fieldOf(column);
            // As it will be stored; a column left out shows what the file holds, greyed.
            auto* cell =
                new QTableWidgetItem(field != 0 ? row.stored.value(field, row.cells.value(column))
                                                : row.cells.value(column));
            if (field == 0) cell->setForeground(Qt::gray);
            // Every failure that names this column adds its reason. Any reason colours the cell
            // and lists all the reasons in its tooltip.
            QStringList reasons;
            for (const CellFailure& f : row.failures)
                if (f.column == column) reasons << f.reason;
            if (!reasons.isEmpty()) {
                cell->setBackground(kFailed);
                cell->setToolTip(reasons.join(QLatin1Char('\n')));
            }
            tbPreview_->setItem(r, column + 1, cell);
        }
    }
    // One entry per rejection reason, each with its row count in brackets, joined after a colon
    // behind the rejected total.
    QStringList reasons;
    for (auto r = s.items.rejectedByReason.cbegin(); r != s.items.rejectedByReason.cend(); ++r)
        reasons << QStringLiteral("%1（%2行）").arg(r.key()).arg(r.value());
    // The bracket at the end says what happens to duplicates: imported anyway when rbAdd_ is
    // checked, otherwise skipped.
    QString text =
        QStringLiteral(
            "共%1行：将导入%2行，不能导入%3行%4；与数据库中的资料重复%5行，文件中重复%6行（%7）。")
            .arg(s.items.rows)
            .arg(s.items.toAdd)
            .arg(s.items.rejected)
            .arg(reasons.isEmpty() ? QString()
                                   : QStringLiteral("：") + reasons.join(QStringLiteral("；")))
            .arg(s.duplicatesInDatabase)
            .arg(s.duplicatesInFile)
            .arg(rbAdd_->isChecked() ? QStringLiteral("照样导入") : QStringLiteral("跳过"));
    if (s.items.withGbkLacking > 0)
        text +=
            QStringLiteral("%1行有GBK编码没有的字符（打印时为“?”）。").arg(s.items.withGbkLacking);
    if (s.items.withUnmapped > 0)
        text += QStringLiteral("%1条记录有没有对应的字段或超长被截断的文字（见“未对应的字段”列）。")
                    .arg(s.items.withUnmapped);
    // Programme totals appear only when the preview found programme columns.
    if (!s.programmes.header.isEmpty())
        text += QStringLiteral("节目%1个：将导入%2个，不能导入%3个。")
                    .arg(s.programmes.rows)
                    .arg(s.programmes.toAdd)
                    .arg(s.programmes.rejected);
    lbTotals_->setText(text);
}

bool TMediaImport::progress(qint64 done, qint64 total) {
    // In thousandths: 250 done of 1000 gives 250, and a total of 0 gives 0. processEvents lets a
    // Cancel click and repaints happen between steps.
    pbProgress_->setValue(total > 0 ? int(done * 1000 / total) : 0);
    QApplication::processEvents();
    // Returns false once Cancel or reject has been asked for.
    return !cancelRequested_;
}

void TMediaImport::setWorking(bool working) {
    working_ = working;
    // The direct children are the group boxes and the loose widgets, so this disables everything
    // inside them except Cancel and the progress bar.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != btCancel_ && child != pbProgress_) child->setEnabled(!working);
    btCancel_->setEnabled(working);
}

void TMediaImport::runImport() {
    guard([this] {
        // Options are taken before the dialog is locked, from the same widgets as the last
        // preview.
        ImportJob job(options());
        // Reset so that a cancel requested during an earlier import does not stop this one.
        cancelRequested_ = false;
        setWorking(true);
        // Unlocks the dialog and empties the bar on every outcome below.
        const auto done = [this] {
            setWorking(false);
            pbProgress_->setValue(0);
        };
        ImportSummary s;
        try {
            // A locked ID counter is retried for as long as the operator answers OK. Cancel turns
            // it into ImportCancelled, which the same branch as any other ImportCancelled handles.
            while (true) {
                try {
                    s = job.run(globals().login, Clock::today(),
                                [this](qint64 d, qint64 t) { return progress(d, t); });
                    break;
                } catch (const CounterLockedError&) {
                    const auto answer =
                        Messages::ask({QStringLiteral("信息提示"),
                                       QStringLiteral("ID记录文件锁定，请重试一次,或取消！"),
                                       QMessageBox::Information,
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok});
                    if (answer != QMessageBox::Ok) throw ImportCancelled();
                }
            }
        } catch (const ImportCancelled&) {
            done();
            Messages::info(kCaption, QStringLiteral("导入已取消，数据库没有任何改变。"));
            return;
        } catch (const ImportError& e) {
            done();
            Messages::info(kCaption, e.text() + QStringLiteral("\n数据库没有任何改变。"));
            return;
        } catch (const DbError& e) {
            done();
            Messages::error(kCaption,
                            QStringLiteral("导入失败：%1\n数据库没有任何改变。").arg(e.text()));
            return;
        }
        done();
        // Counts come from the run's summary. Skipped duplicates and added types are mentioned
        // only when above zero.
        QString text =
            QStringLiteral("已导入资料%1条、节目%2个。").arg(s.items.toAdd).arg(s.programmes.toAdd);
        if (s.duplicatesSkipped > 0)
            text += QStringLiteral("跳过重复的资料%1条。").arg(s.duplicatesSkipped);
        if (s.typesAdded > 0) text += QStringLiteral("添加了%1个媒体类型。").arg(s.typesAdded);
        // Each sheet whose rejected rows were written to a file names that file and the row count.
        for (const SheetTotals* sheet : {&s.items, &s.programmes})
            if (!sheet->rejectsPath.isEmpty())
                text += QStringLiteral("\n不能导入的%1行已写入“%2”，改正后可再导入。")
                            .arg(sheet->rejected)
                            .arg(QDir::toNativeSeparators(sheet->rejectsPath));
        Messages::info(kCaption, text);
        // Refreshed so the preview is taken against the database as it stands after the import.
        refreshPreview();
    });
}

void TMediaImport::saveMapping() {
    const QString name = edMappingName_->text().trimmed();
    // Both a name and a preview are needed, because the mapping is saved against the preview's
    // item header.
    if (name.isEmpty() || !preview_) {
        Messages::info(kCaption, QStringLiteral("请先打开文件并输入对应的名称。"));
        return;
    }
    // Only the item mapping is saved, together with the file's column names and the item field
    // names.
    if (!SavedMappings::save(
            name, mappingOf(tbMapping_).saved(preview_->items.header, itemColumnNames()))) {
        Messages::error(kCaption, QStringLiteral("无法保存对应：设置无法写入。"));
        return;
    }
    // A new name joins the list. Setting the text emits no activated, so the mapping is not
    // applied again.
    if (cbMapping_->findText(name) < 0) cbMapping_->addItem(name);
    cbMapping_->setCurrentText(name);
}

void TMediaImport::applySavedMapping() {
    // The placeholder entry or a missing preview does nothing.
    if (cbMapping_->currentIndex() <= 0 || !preview_) return;
    // The saved mapping is laid onto this file's header and the item field names.
    const ColumnMapping mapping = ColumnMapping::fromSaved(
        SavedMappings::value(cbMapping_->currentText()), preview_->items.header, itemColumnNames());
    // filling_ mutes each box's own refresh, and a single refreshPreview follows.
    filling_ = true;
    for (int row = 0; row < tbMapping_->rowCount(); ++row)
        if (auto* box = qobject_cast<QComboBox*>(tbMapping_->cellWidget(row, 1)))
            box->setCurrentIndex(box->findData(mapping.fieldOf(row)));
    filling_ = false;
    refreshPreview();
}
