/*
 * Builds the export dialog and turns its choices into ExportOptions. The file path starts in the
 * documents folder. Its extension is rewritten whenever the format or the record syntax changes
 * (formatChanged, through suffix and withSuffix). browse works the other way, setting the CSV or
 * XLSX format from the extension the operator picks. The OK button closes the dialog only with a
 * non-blank path, and options reads the widgets as they stand.
 */
#include "catalogue/mediaexport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include "core/modal.h"
#include "exchange/textencoding.h"

namespace {

const QString kCaption = QStringLiteral("导出资料");

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Replaces only the last extension: "D:/out/list.v2.csv" with "xlsx" gives "D:/out/list.v2.xlsx",
// and "D:/out/list" gains ".xlsx". A path without a file name, such as one ending in a separator,
// comes back unchanged.
QString withSuffix(const QString& path, const QString& suffix) {
    const QFileInfo info(path);
    if (info.fileName().isEmpty()) return path;
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + suffix);
}

}  // namespace

TMediaExport::TMediaExport(QWidget* owner) : QDialog(owner) {
    setWindowTitle(kCaption);
    auto* form = new QFormLayout(this);

    auto* pathLine = new QHBoxLayout;
    edPath_ = named(new QLineEdit(this), "edPath");
    edPath_->setMinimumWidth(360);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when there is no documents folder.
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    edPath_->setText(
        QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("影音资料.csv"))));
    auto* btBrowse = named(new QPushButton(QStringLiteral("浏览(&B)..."), this), "btBrowse");
    pathLine->addWidget(edPath_, 1);
    pathLine->addWidget(btBrowse);
    auto* pathLabel = new QLabel(QStringLiteral("文件(&F)："), this);
    pathLabel->setBuddy(edPath_);
    form->addRow(pathLabel, pathLine);

    auto* formatLine = new QHBoxLayout;
    rbCsv_ = named(new QRadioButton(QStringLiteral("CSV 文件(&C)"), this), "rbCsv");
    rbXlsx_ = named(new QRadioButton(QStringLiteral("Excel 工作簿 XLSX(&X)"), this), "rbXlsx");
    rbMarc21_ = named(new QRadioButton(QStringLiteral("MARC 21 记录(&M)"), this), "rbMarc21");
    rbCnmarc_ = named(new QRadioButton(QStringLiteral("CNMARC 记录(&N)"), this), "rbCnmarc");
    rbCsv_->setChecked(true);
    formatLine->addWidget(rbCsv_);
    formatLine->addWidget(rbXlsx_);
    formatLine->addWidget(rbMarc21_);
    formatLine->addWidget(rbCnmarc_);
    formatLine->addStretch(1);
    form->addRow(QStringLiteral("格式："), formatLine);

    cbEncoding_ = named(new QComboBox(this), "cbEncoding");
    cbEncoding_->addItem(QStringLiteral("UTF-8（Excel、WPS 可直接打开）"), TextEncoding::kUtf8);
    cbEncoding_->addItem(QStringLiteral("GBK（较旧的程序）"), TextEncoding::kGbk);
    auto* encodingLabel = new QLabel(QStringLiteral("CSV 编码(&E)："), this);
    encodingLabel->setBuddy(cbEncoding_);
    form->addRow(encodingLabel, cbEncoding_);

    cbSyntax_ = named(new QComboBox(this), "cbSyntax");
    cbSyntax_->addItem(QStringLiteral("ISO 2709（UTF-8）"), int(MarcSyntax::Iso2709));
    cbSyntax_->addItem(QStringLiteral("MARCXML"), int(MarcSyntax::MarcXml));
    // Disabled to match the starting CSV format. formatChanged enables it for either MARC flavour.
    cbSyntax_->setEnabled(false);
    auto* syntaxLabel = new QLabel(QStringLiteral("记录格式(&S)："), this);
    syntaxLabel->setBuddy(cbSyntax_);
    form->addRow(syntaxLabel, cbSyntax_);
    form->addRow(QString(),
                 new QLabel(QStringLiteral("节目另存为第二个文件（CSV）或第二张工作表（XLSX）；"
                                           "MARC 记录中节目为内容附注。"),
                            this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    named(buttons->button(QDialogButtonBox::Ok), "btOk")->setText(QStringLiteral("导出(&O)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);

    connect(btBrowse, &QPushButton::clicked, this, &TMediaExport::browse);
    // toggled fires for the button going off as well as the one going on. Only the second calls
    // formatChanged, so each change runs it once.
    for (QRadioButton* format : {rbCsv_, rbXlsx_, rbMarc21_, rbCnmarc_})
        connect(format, &QRadioButton::toggled, this, [this](bool on) {
            if (on) formatChanged();
        });
    // The syntax decides between .xml and .mrc or .iso, so a change of syntax rewrites the
    // extension too.
    connect(cbSyntax_, &QComboBox::currentIndexChanged, this, &TMediaExport::formatChanged);
    // A blank path leaves the dialog open without a message.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!edPath_->text().trimmed().isEmpty()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// CSV and XLSX decide on their own. For MARC, MARCXML gives xml for either flavour, while ISO 2709
// gives iso for CNMARC and mrc for MARC 21.
QString TMediaExport::suffix() const {
    if (rbXlsx_->isChecked()) return QStringLiteral("xlsx");
    if (rbCsv_->isChecked()) return QStringLiteral("csv");
    if (MarcSyntax(cbSyntax_->currentData().toInt()) == MarcSyntax::MarcXml)
        return QStringLiteral("xml");
    return rbCnmarc_->isChecked() ? QStringLiteral("iso") : QStringLiteral("mrc");
}

void TMediaExport::formatChanged() {
    cbEncoding_->setEnabled(rbCsv_->isChecked());
    cbSyntax_->setEnabled(rbMarc21_->isChecked() || rbCnmarc_->isChecked());
    // Example: going from CSV to MARC 21 with ISO 2709 turns a path ending in "影音资料.csv" into one
    // ending in "影音资料.mrc". Separators become '/' for QFileInfo and are turned back for display.
    edPath_->setText(QDir::toNativeSeparators(
        withSuffix(QDir::fromNativeSeparators(edPath_->text().trimmed()), suffix())));
}

void TMediaExport::browse() {
    const QString current = suffix();
    const QString filter =
        current == QLatin1String("xlsx")  ? QStringLiteral("Excel 工作簿 (*.xlsx)")
        : current == QLatin1String("csv") ? QStringLiteral("CSV 文件 (*.csv)")
        : current == QLatin1String("xml") ? QStringLiteral("MARCXML (*.xml)")
                                          : QStringLiteral("MARC 记录 (*.mrc *.iso)");
    const QString path = FileDialogs::saveFileName(
        this, kCaption, QDir::fromNativeSeparators(edPath_->text().trimmed()), filter);
    // An empty result leaves the path and the format as they were.
    if (path.isEmpty()) return;
    const QString chosen = QFileInfo(path).suffix().toLower();
    edPath_->setText(QDir::toNativeSeparators(path));
    // Only .xlsx and .csv switch the format. Checking a radio button runs formatChanged, which
    // sets the extension to that format's lower-case one. Any other extension keeps the path and
    // the current format.
    if (chosen == QLatin1String("xlsx"))
        rbXlsx_->setChecked(true);
    else if (chosen == QLatin1String("csv"))
        rbCsv_->setChecked(true);
}

ExportOptions TMediaExport::options() const {
    ExportOptions o;
    // Anything that is neither XLSX nor CSV is MARC.
    o.format = rbXlsx_->isChecked()  ? ExportOptions::Format::Xlsx
               : rbCsv_->isChecked() ? ExportOptions::Format::Csv
                                     : ExportOptions::Format::Marc;
    // Flavour, syntax and encoding are read whatever the format, even from disabled boxes. The
    // flavour is MARC 21 unless CNMARC is checked.
    o.marcFlavour = rbCnmarc_->isChecked() ? MarcFlavour::Cnmarc : MarcFlavour::Marc21;
    o.marcSyntax = MarcSyntax(cbSyntax_->currentData().toInt());
    o.path = QDir::fromNativeSeparators(edPath_->text().trimmed());
    // "D:/out/list" with XLSX becomes "D:/out/list.xlsx". A path that already has an extension
    // keeps it, even one that belongs to another format.
    if (QFileInfo(o.path).suffix().isEmpty()) o.path += QLatin1Char('.') + suffix();
    o.encoding = cbEncoding_->currentData().toString();
    return o;
}
