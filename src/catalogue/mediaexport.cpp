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
    rbCsv_->setChecked(true);
    formatLine->addWidget(rbCsv_);
    formatLine->addWidget(rbXlsx_);
    formatLine->addStretch(1);
    form->addRow(QStringLiteral("格式："), formatLine);

    cbEncoding_ = named(new QComboBox(this), "cbEncoding");
    cbEncoding_->addItem(QStringLiteral("UTF-8（Excel、WPS 可直接打开）"), TextEncoding::kUtf8);
    cbEncoding_->addItem(QStringLiteral("GBK（较旧的程序）"), TextEncoding::kGbk);
    auto* encodingLabel = new QLabel(QStringLiteral("CSV 编码(&E)："), this);
    encodingLabel->setBuddy(cbEncoding_);
    form->addRow(encodingLabel, cbEncoding_);
    form->addRow(
        QString(),
        new QLabel(QStringLiteral("节目另存为第二个文件（CSV）或第二张工作表（XLSX）。"), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    named(buttons->button(QDialogButtonBox::Ok), "btOk")->setText(QStringLiteral("导出(&O)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);

    connect(btBrowse, &QPushButton::clicked, this, &TMediaExport::browse);
    connect(rbXlsx_, &QRadioButton::toggled, this, &TMediaExport::formatChanged);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!edPath_->text().trimmed().isEmpty()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TMediaExport::formatChanged() {
    cbEncoding_->setEnabled(rbCsv_->isChecked());
    edPath_->setText(QDir::toNativeSeparators(
        withSuffix(QDir::fromNativeSeparators(edPath_->text().trimmed()),
                   rbXlsx_->isChecked() ? QStringLiteral("xlsx") : QStringLiteral("csv"))));
}

void TMediaExport::browse() {
    const QString path = FileDialogs::saveFileName(
        this, kCaption, QDir::fromNativeSeparators(edPath_->text().trimmed()),
        rbXlsx_->isChecked() ? QStringLiteral("Excel 工作簿 (*.xlsx)")
                             : QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty()) return;
    const bool workbook =
        QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    edPath_->setText(QDir::toNativeSeparators(path));
    (workbook ? rbXlsx_ : rbCsv_)->setChecked(true);
}

ExportOptions TMediaExport::options() const {
    ExportOptions o;
    o.format = rbXlsx_->isChecked() ? ExportOptions::Format::Xlsx : ExportOptions::Format::Csv;
    o.path = QDir::fromNativeSeparators(edPath_->text().trimmed());
    if (QFileInfo(o.path).suffix().isEmpty())
        o.path += o.format == ExportOptions::Format::Xlsx ? QStringLiteral(".xlsx")
                                                          : QStringLiteral(".csv");
    o.encoding = cbEncoding_->currentData().toString();
    return o;
}
