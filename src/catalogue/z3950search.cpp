/*
 * Runs the 联机检索 dialog, built entirely in code. A search copies the query and the server list into
 * a detached thread, which calls z3950Search. The result is posted back to the GUI thread and
 * shown in the hits table. A shared atomic flag, cancel_, links the dialog to the running worker.
 * A QPointer lets the posted result be dropped if the dialog is gone.
 */
#include "catalogue/z3950search.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <thread>

#include "core/inputmethod.h"

TZ3950Search::TZ3950Search(const Z3950Query& start, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("联机检索"));
    setObjectName(QStringLiteral("TZ3950Search"));
    resize(640, 400);
    auto* form = new QFormLayout;
    edIsbn_ = new QLineEdit(start.isbn, this);
    edIsbn_->setObjectName(QStringLiteral("edIsbn"));
    edTitle_ = new QLineEdit(start.title, this);
    edTitle_->setObjectName(QStringLiteral("edTitle"));
    edAuthor_ = new QLineEdit(start.author, this);
    edAuthor_->setObjectName(QStringLiteral("edAuthor"));
    form->addRow(QStringLiteral("标准编号(&I)"), edIsbn_);
    form->addRow(QStringLiteral("媒体名称(&N)"), edTitle_);
    form->addRow(QStringLiteral("责任者(&U)"), edAuthor_);
    btSearch_ = new QPushButton(QStringLiteral("检索(&S)"), this);
    btSearch_->setObjectName(QStringLiteral("btSearch"));
    btSearch_->setDefault(true);
    form->addRow(QString(), btSearch_);
    // The five columns match the five cells finished writes for each hit.
    lstHits_ = new QTableWidget(0, 5, this);
    lstHits_->setObjectName(QStringLiteral("lstHits"));
    lstHits_->setHorizontalHeaderLabels({QStringLiteral("媒体名称"), QStringLiteral("责任者"),
                                         QStringLiteral("出版者"), QStringLiteral("出版日期"),
                                         QStringLiteral("服务器")});
    lstHits_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstHits_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstHits_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstHits_->horizontalHeader()->setStretchLastSection(true);
    lstHits_->verticalHeader()->hide();
    lbStatus_ = new QLabel(this);
    lbStatus_->setObjectName(QStringLiteral("lbStatus"));
    lbStatus_->setWordWrap(true);
    lbStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(this);
    btChoose_ = buttons->addButton(QStringLiteral("选用(&O)"), QDialogButtonBox::AcceptRole);
    btChoose_->setObjectName(QStringLiteral("btChoose"));
    btChoose_->setEnabled(false);
    auto* btClose = buttons->addButton(QStringLiteral("关闭(&C)"), QDialogButtonBox::RejectRole);
    btClose->setObjectName(QStringLiteral("btClose"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lstHits_, 1);
    layout->addWidget(lbStatus_);
    layout->addWidget(buttons);

    connect(btSearch_, &QPushButton::clicked, this, &TZ3950Search::btSearchClick);
    connect(btChoose_, &QPushButton::clicked, this, &TZ3950Search::btChooseClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstHits_, &QTableWidget::itemDoubleClicked, this, &TZ3950Search::btChooseClick);
    connect(lstHits_, &QTableWidget::itemSelectionChanged, this,
            [this] { btChoose_->setEnabled(!lstHits_->selectedItems().isEmpty() && !cancel_); });
    for (QLineEdit* edit : {edTitle_, edAuthor_}) edit->setProperty(kTagProperty, 99);
    edIsbn_->setProperty(kTagProperty, 98);
    applyInputMethodRuleToAll(this);
    if (Z3950Servers::all().isEmpty())
        lbStatus_->setText(QStringLiteral("还没有设置Z39.50服务器，请先在“参数设置”中添加。"));
}

TZ3950Search::~TZ3950Search() {
    // Flags a running worker so that its result is never delivered to a destroyed dialog.
    stop();
}

QString TZ3950Search::status() const {
    return lbStatus_->text();
}

void TZ3950Search::stop() {
    // Sets the flag through the shared pointer before dropping it. The worker holds its own copy,
    // so the flag stays valid for it, and searching() turns false at once.
    if (cancel_) *cancel_ = true;
    cancel_.reset();
}

void TZ3950Search::btSearchClick() {
    // Only one search runs at a time.
    if (cancel_) return;
    const Z3950Query query{edIsbn_->text().trimmed(), edTitle_->text().trimmed(),
                           edAuthor_->text().trimmed()};
    const QList<Z3950Server> servers = Z3950Servers::all();
    if (servers.isEmpty()) {
        lbStatus_->setText(QStringLiteral("还没有设置Z39.50服务器，请先在“参数设置”中添加。"));
        return;
    }
    if (query.isEmpty()) {
        lbStatus_->setText(QStringLiteral("请输入标准编号，或媒体名称（可加责任者）。"));
        edIsbn_->setFocus();
        return;
    }
    // Old hits are cleared before the new search, so a stopped search leaves an empty table.
    hits_.clear();
    lstHits_->setRowCount(0);
    btChoose_->setEnabled(false);
    btSearch_->setEnabled(false);
    const int timeout = Z3950Servers::timeoutSeconds();
    lbStatus_->setText(QStringLiteral("正在检索%1个服务器（最多等%2秒，按Esc停止）...")
                           .arg(servers.size())
                           .arg(timeout));
    // Each search gets a new flag. A stopped worker keeps its own true flag and cannot deliver
    // into a later search.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const auto cancel = cancel_;
    // Becomes null if the dialog is destroyed while the worker runs; it is only read on the GUI
    // thread.
    QPointer<TZ3950Search> self(this);
    std::thread([self, cancel, servers, query, timeout] {
        // The callback lets z3950Search poll the flag, so Esc can cut a search short.
        const QList<Z3950Outcome> outcomes =
            z3950Search(servers, query, timeout, 20, [cancel] { return cancel->load(); });
        // A stopped search posts nothing.
        if (cancel->load()) return;
        // Posted to qApp rather than to the dialog, so the call is made on the GUI thread even
        // when the dialog no longer exists; the lambda then checks self.
        QMetaObject::invokeMethod(
            qApp,
            [self, cancel, outcomes] {
                // The flag is checked again, since Esc may come after the result was posted but
                // before it runs.
                if (self && !cancel->load()) self->finished(outcomes);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TZ3950Search::finished(const QList<Z3950Outcome>& outcomes) {
    // Clearing the flag marks the search as done; searching() now returns false and Choose can be
    // enabled.
    cancel_.reset();
    btSearch_->setEnabled(true);
    QStringList said;
    for (const Z3950Outcome& o : outcomes) {
        // Hits from all servers are gathered in server order. Each server adds its found count or
        // its own error text to the status.
        hits_ += o.hits;
        said << (o.error.isEmpty() ? QStringLiteral("“%1”找到%2条").arg(o.server.name).arg(o.found)
                                   : o.error);
    }
    // Table rows follow hits_ order, so currentRow indexes hits_ directly.
    lstHits_->setRowCount(int(hits_.size()));
    for (int row = 0; row < hits_.size(); ++row) {
        const MarcItem& item = hits_[row].reading.item;
        const QStringList cells{item.name, item.author, item.publish, item.pdate,
                                hits_[row].server};
        for (int column = 0; column < cells.size(); ++column)
            lstHits_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    lbStatus_->setText(said.join(QStringLiteral("；")) + QStringLiteral("。"));
    if (!hits_.isEmpty()) {
        lstHits_->selectRow(0);
        lstHits_->setFocus();
    }
}

void TZ3950Search::btChooseClick() {
    const int row = lstHits_->currentRow();
    // Does nothing while a search runs or when no valid row is current.
    if (cancel_ || row < 0 || row >= hits_.size()) return;
    chosen_ = hits_[row];
    accept();
}

void TZ3950Search::keyPressEvent(QKeyEvent* event) {
    // Esc stops a running search and keeps the dialog; otherwise it closes.
    if (event->key() == Qt::Key_Escape && cancel_) {
        stop();
        // A stopped search never calls finished, so the search button is enabled again here.
        btSearch_->setEnabled(true);
        lbStatus_->setText(QStringLiteral("检索已停止。"));
        event->accept();
        return;
    }
    // Without a running search, Esc falls through to QDialog, which rejects.
    QDialog::keyPressEvent(event);
}
