/*
 * Edits the list of Z39.50 servers and the response timeout. The stored servers fill a table with
 * one row each: text cells for name, host, port and database, a combo for record format and an
 * editable combo for the character set. Save reads and checks every row through servers(), stores
 * the list and then the timeout, and closes only when both are written. Cancel discards
 * everything.
 */
#include "admin/z3950servers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/messages.h"

namespace {

const QString kCaption = QStringLiteral("提示信息");
// The column order matches the header labels and addRow.
enum Column { Name, Host, Port, Database, Syntax, Charset };
// The first entry stands for no character set: cell() turns it into an empty string, and addRow
// leaves it selected when the stored charset is empty.
const QStringList kCharsets{QStringLiteral("（按记录）"), QStringLiteral("utf-8"),
                            QStringLiteral("marc8"), QStringLiteral("gb18030")};

// Combo cells give their trimmed text, with the first charset entry as empty; a cell with no item
// gives an empty string.
QString cell(const QTableWidget* table, int row, int column) {
    if (auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, column)))
        return box->currentText() == kCharsets.first() ? QString() : box->currentText().trimmed();
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

}  // namespace

TZ3950Servers::TZ3950Servers(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Z39.50服务器"));
    setObjectName(QStringLiteral("TZ3950Servers"));
    resize(640, 320);
    tbServers_ = new QTableWidget(0, 6, this);
    tbServers_->setObjectName(QStringLiteral("tbServers"));
    tbServers_->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("主机"),
                                           QStringLiteral("端口"), QStringLiteral("数据库"),
                                           QStringLiteral("记录格式"), QStringLiteral("字符集")});
    tbServers_->horizontalHeader()->setStretchLastSection(true);
    tbServers_->verticalHeader()->hide();
    edTimeout_ = new QSpinBox(this);
    edTimeout_->setObjectName(QStringLiteral("edTimeout"));
    // The timeout ranges from 1 to 600 seconds.
    edTimeout_->setRange(1, 600);
    edTimeout_->setSuffix(QStringLiteral(" 秒"));
    edTimeout_->setValue(Z3950Servers::timeoutSeconds());
    auto* timeoutLabel = new QLabel(QStringLiteral("等待服务器回应最多(&T)"), this);
    timeoutLabel->setBuddy(edTimeout_);
    auto* btAdd = new QPushButton(QStringLiteral("增加(&A)"), this);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    auto* btDelete = new QPushButton(QStringLiteral("删除(&D)"), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    auto* buttons = new QDialogButtonBox(this);
    auto* btSave = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    btSave->setObjectName(QStringLiteral("btSave"));
    auto* btCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto* row = new QHBoxLayout;
    row->addWidget(btAdd);
    row->addWidget(btDelete);
    row->addStretch();
    row->addWidget(timeoutLabel);
    row->addWidget(edTimeout_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbServers_, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);
    connect(btAdd, &QPushButton::clicked, this, &TZ3950Servers::btAddClick);
    connect(btDelete, &QPushButton::clicked, this, &TZ3950Servers::btDeleteClick);
    connect(btSave, &QPushButton::clicked, this, &TZ3950Servers::btSaveClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Rows appear in the stored order.
    for (const Z3950Server& s : Z3950Servers::all()) addRow(s);
}

TZ3950Servers::~TZ3950Servers() = default;

void TZ3950Servers::addRow(const Z3950Server& server) {
    const int row = tbServers_->rowCount();
    tbServers_->insertRow(row);
    tbServers_->setItem(row, Name, new QTableWidgetItem(server.name));
    tbServers_->setItem(row, Host, new QTableWidgetItem(server.host));
    tbServers_->setItem(row, Port, new QTableWidgetItem(QString::number(server.port)));
    tbServers_->setItem(row, Database, new QTableWidgetItem(server.database));
    auto* syntax = new QComboBox(tbServers_);
    syntax->addItems({QStringLiteral("MARC 21"), QStringLiteral("CNMARC")});
    // Any format other than Cnmarc shows as MARC 21.
    syntax->setCurrentIndex(server.syntax == MarcFlavour::Cnmarc ? 1 : 0);
    tbServers_->setCellWidget(row, Syntax, syntax);
    auto* charset = new QComboBox(tbServers_);
    // Editable, so a charset not in the list can be typed.
    charset->setEditable(true);
    charset->addItems(kCharsets);
    if (!server.charset.isEmpty()) charset->setCurrentText(server.charset);
    tbServers_->setCellWidget(row, Charset, charset);
}

void TZ3950Servers::btAddClick() {
    // A default server becomes the new row, whose name cell goes straight into editing.
    addRow(Z3950Server{});
    tbServers_->setCurrentCell(tbServers_->rowCount() - 1, Name);
    tbServers_->editItem(tbServers_->item(tbServers_->rowCount() - 1, Name));
}

void TZ3950Servers::btDeleteClick() {
    const int row = tbServers_->currentRow();
    // With no current row there is nothing to delete.
    if (row < 0) return;
    if (Messages::question(kCaption, QStringLiteral("您确定要删除此服务器吗？")))
        tbServers_->removeRow(row);
}

std::optional<QList<Z3950Server>> TZ3950Servers::servers() {
    QList<Z3950Server> list;
    QStringList names;
    // Host names may hold only ASCII letters, digits, dots and hyphens.
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9.\\-]+$"));
    for (int row = 0; row < tbServers_->rowCount(); ++row) {
        Z3950Server s;
        s.name = cell(tbServers_, row, Name);
        s.host = cell(tbServers_, row, Host);
        bool portOk = false;
        s.port = cell(tbServers_, row, Port).toInt(&portOk);
        s.database = cell(tbServers_, row, Database);
        // Only the exact combo text "CNMARC" selects Cnmarc.
        s.syntax = cell(tbServers_, row, Syntax) == QLatin1String("CNMARC") ? MarcFlavour::Cnmarc
                                                                            : MarcFlavour::Marc21;
        s.charset = cell(tbServers_, row, Charset);
        QString problem;
        // Checks run in order: the name must be non-empty and not equal to an earlier row's name,
        // then the host, the port (1 to 65535) and the database (non-empty, no blanks).
        if (s.name.isEmpty() || names.contains(s.name))
            problem = QStringLiteral("名称不能为空，也不能重复");
        else if (!host.match(s.host).hasMatch())
            problem = QStringLiteral("主机应是主机名或IP地址");
        else if (!portOk || s.port < 1 || s.port > 65535)
            problem = QStringLiteral("端口应是1到65535之间的数");
        else if (s.database.isEmpty() || s.database.contains(QLatin1Char(' ')))
            problem = QStringLiteral("数据库名不能为空，也不能有空格");
        if (!problem.isEmpty()) {
            // The first failing row is reported 1-based and selected, and nothing is returned;
            // e.g. port "0" in the third row gives row 3.
            Messages::info(kCaption, QStringLiteral("第%1行：%2。").arg(row + 1).arg(problem));
            tbServers_->setCurrentCell(row, Name);
            tbServers_->setFocus();
            return std::nullopt;
        }
        names << s.name;
        list << s;
    }
    return list;
}

void TZ3950Servers::btSaveClick() {
    const auto list = servers();
    if (!list) return;
    // The timeout is saved only if the list was; on either failure the dialog stays open.
    if (!Z3950Servers::save(*list) || !Z3950Servers::saveTimeout(edTimeout_->value())) {
        Messages::error(kCaption, QStringLiteral("设置无法保存：设置文件不能写入。"));
        return;
    }
    accept();
}
