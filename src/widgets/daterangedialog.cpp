/*
 * A base dialog for reports chosen by a cataloguing-date range. The constructor builds the date
 * group, the buttons, the wait notice and the result grid. A derived dialog adds its own controls
 * through optionsColumn, watch and addOutputButton, then calls finishLayout. A refresh stores the
 * chosen range process-wide, then calls prepareSelection, selectionSql and formatGrid in that
 * order; printing runs printReport through printWith. Every change of a choice disables the print
 * buttons, and only a refresh that finds rows enables them.
 */
#include "widgets/daterangedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/guard.h"
#include "core/messages.h"
#include "data/query.h"
#include "widgets/screenkeys.h"

namespace {
// Shows the wait notice at once and hides it however the work ends.
class WaitNotice {
public:
    // repaint, unlike update, paints the notice at once, before the blocking work starts.
    explicit WaitNotice(QLabel* label) : label_(label) {
        label_->show();
        label_->repaint();
    }
    // The notice is hidden on any scope exit, including an exception.
    ~WaitNotice() { label_->hide(); }

private:
    QLabel* label_;
};
}  // namespace

TDateRangeDialog::TDateRangeDialog(const QString& caption, const QString& printCaption,
                                   QWidget* parent)
    : QDialog(parent), qrMain(new QSqlQueryModel(this)) {
    setWindowTitle(caption);
    ScreenKeys::install(this, {});

    GroupBox1 = new QGroupBox(QStringLiteral("编目日期"), this);
    rdbToday = new QRadioButton(QStringLiteral("当日"), GroupBox1);
    rdbMonth = new QRadioButton(QStringLiteral("当月"), GroupBox1);
    rdbAllDate = new QRadioButton(QStringLiteral("全部"), GroupBox1);
    rsbSelDate = new QRadioButton(QStringLiteral("指定时间段"), GroupBox1);
    lbBegin = new QLabel(QStringLiteral("从"), GroupBox1);
    lbEnd = new QLabel(QStringLiteral("到"), GroupBox1);
    dtBegin = new QDateEdit(GroupBox1);
    dtEnd = new QDateEdit(GroupBox1);
    for (QDateEdit* picker : {dtBegin, dtEnd}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    const QDate today = Clock::today();
    // The period defaults to the first of the current month through today.
    dtBegin->setDate(QDate(today.year(), today.month(), 1));
    dtEnd->setDate(today);
    rdbToday->setChecked(true);
    auto* dates = new QGridLayout(GroupBox1);
    dates->addWidget(rdbToday, 0, 0);
    dates->addWidget(rdbMonth, 0, 1);
    dates->addWidget(rdbAllDate, 0, 2);
    dates->addWidget(rsbSelDate, 0, 3);
    dates->addWidget(lbBegin, 1, 0, Qt::AlignRight);
    dates->addWidget(dtBegin, 1, 1);
    dates->addWidget(lbEnd, 1, 2, Qt::AlignRight);
    dates->addWidget(dtEnd, 1, 3);

    btRefresh = new QPushButton(QStringLiteral("刷新 >>"), this);
    btPrint = new QPushButton(printCaption, this);
    btExit = new QPushButton(QStringLiteral("退出"), this);
    // Stays disabled until a refresh finds rows.
    btPrint->setEnabled(false);

    lbWait = new QLabel(QStringLiteral("正在处理，请稍等待..."), this);
    lbWait->setStyleSheet(QStringLiteral("color: magenta;"));
    lbWait->setAlignment(Qt::AlignCenter);
    lbWait->hide();

    GroupBox3 = new QGroupBox(QStringLiteral("结果"), this);
    DBGrid1 = new QTableView(GroupBox3);
    DBGrid1->setModel(qrMain);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    auto* result = new QVBoxLayout(GroupBox3);
    result->addWidget(DBGrid1);

    // Handed to derived dialogs through optionsColumn; buttons_ lets addOutputButton insert beside
    // btPrint.
    options_ = new QVBoxLayout;
    options_->addWidget(GroupBox1);
    buttons_ = new QVBoxLayout;
    buttons_->addWidget(btRefresh);
    buttons_->addWidget(btPrint);
    buttons_->addStretch();
    buttons_->addWidget(btExit);
    auto* top = new QHBoxLayout;
    top->addLayout(options_, 1);
    top->addLayout(buttons_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lbWait);
    layout->addWidget(GroupBox3, 1);

    for (QRadioButton* radio : {rdbToday, rdbMonth, rdbAllDate, rsbSelDate})
        connect(radio, &QRadioButton::clicked, this, &TDateRangeDialog::rangeChoiceClick);
    for (QDateEdit* picker : {dtBegin, dtEnd})
        connect(picker, &QDateEdit::dateChanged, this, [this] { setPrintEnabled(false); });
    connect(btRefresh, &QPushButton::clicked, this, &TDateRangeDialog::btRefreshClick);
    connect(btPrint, &QPushButton::clicked, this, &TDateRangeDialog::btPrintClick);
    connect(btExit, &QPushButton::clicked, this, &TDateRangeDialog::btExitClick);
    // Run once so the period pickers start hidden, since rdbToday is checked.
    rangeChoiceClick();
}

// With no button checked this falls back to Today.
RangeChoice TDateRangeDialog::choice() const {
    if (rdbMonth->isChecked()) return RangeChoice::Month;
    if (rdbAllDate->isChecked()) return RangeChoice::All;
    if (rsbSelDate->isChecked()) return RangeChoice::Period;
    return RangeChoice::Today;
}

void TDateRangeDialog::rangeChoiceClick() {
    // The date pickers show only for a chosen period.
    const bool period = rsbSelDate->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lbBegin), static_cast<QWidget*>(dtBegin),
                       static_cast<QWidget*>(lbEnd), static_cast<QWidget*>(dtEnd)})
        w->setVisible(period);
    setPrintEnabled(false);
}

void TDateRangeDialog::watch(QComboBox* control) {
    connect(control, &QComboBox::currentIndexChanged, this, [this] { setPrintEnabled(false); });
    connect(control, &QComboBox::editTextChanged, this, [this] { setPrintEnabled(false); });
}

void TDateRangeDialog::addOutputButton(QPushButton* button) {
    outputs_ << button;
    // Takes btPrint's current state, so a button added after a refresh matches it.
    button->setEnabled(btPrint->isEnabled());
    buttons_->insertWidget(buttons_->indexOf(btPrint) + 1, button);
}

void TDateRangeDialog::setPrintEnabled(bool enabled) {
    btPrint->setEnabled(enabled);
    for (QPushButton* button : outputs_) button->setEnabled(enabled);
}

void TDateRangeDialog::btRefreshClick() {
    const WaitNotice wait(lbWait);
    // The range is set before the statement is built, because selectionSql reads it.
    setGlobalReportRange(rangeFor(choice(), Clock::today(), dtBegin->date(), dtEnd->date()));
    guard([this] {
        prepareSelection();
        Query query;
        query.setSql(selectionSql());
        query.open();
        // Checked before the query is handed to the model; an empty result leaves the print
        // buttons as they are.
        const bool found = !query.isEmpty();
        qrMain->setQuery(std::move(query.raw()));
        formatGrid();
        if (found) setPrintEnabled(true);
    });
}

void TDateRangeDialog::printWith(const std::function<void()>& makeAndPreview) {
    // The paper notice comes first, so the wait notice shows only while the report is made and
    // previewed.
    Messages::info(QStringLiteral("提示信息"),
                   QStringLiteral("请准备好打印机，纸大小为【A4】打印纸"));
    const WaitNotice wait(lbWait);
    guard(makeAndPreview);
}

void TDateRangeDialog::btPrintClick() {
    printWith([this] { printReport(); });
}

void TDateRangeDialog::btExitClick() {
    close();
}

void TDateRangeDialog::finishLayout() {
    adjustSize();
    // At least 720×480: an adjusted size of 650×500 becomes 720×500.
    setFixedSize(size().expandedTo(QSize(720, 480)));
    // Centred on the primary screen's free area; with no primary screen the dialog is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
