/*
 * Shows the programmes of one item, named by the handover read when the form is created, in a
 * grid, and lets them be added, modified, copied and deleted unless the list was opened read-only.
 * openList loads every row into the grid model, and each change of current row re-reads that
 * programme into the edit fields. beginEdit and closeEdit switch between editing and browsing, and
 * applyAvailability then sets the buttons from the row count. A save checks the fields, adds or
 * updates the programme, reloads the list and selects a row again. Function keys are mapped to the
 * same handlers.
 */
#include "catalogue/mediajiemu.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include "core/dberror.h"
#include "core/flash.h"
#include "core/globals.h"
#include "core/guard.h"
#include "core/handover.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "data/libdm.h"
#include "data/query.h"
#include "data/reconnect.h"
#include "items/programmes.h"
#include "ui_mediajiemu.h"
#include "widgets/gbklimit.h"
#include "widgets/screenkeys.h"

using namespace JieMuRules;
using namespace Programmes;

namespace {
// Columns of the list statement.
enum ListColumn { kId, kCode, kOrder, kTitle, kLong, kLink };

// One grid column: which list column it shows, its header caption and its width in pixels.
struct GridColumn {
    ListColumn column;
    const char16_t* caption;
    int width;
};
// The grid's columns, left to right.
constexpr GridColumn kGridColumns[] = {
    {kTitle, u"节目标题", 240},
    {kLong, u"片长(分钟)", 60},
    {kOrder, u"显示顺序", 51},
    {kLink, u"节目链接网址", 277},
};
}  // namespace

TMediaJieMu::TMediaJieMu(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TMediaJieMu>()) {
    ui->setupUi(this);
    // The dialog stays at the size the form was laid out at.
    setFixedSize(size());
    // With no owner, the dialog is centred on the primary screen's available area.
    if (!owner) {
        if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    qrList = new QSqlQueryModel(this);
    ui->dbgList->setModel(qrList);
    ui->dbgList->verticalHeader()->setDefaultSectionSize(22);
    ui->dbgList->horizontalHeader()->setHighlightSections(false);

    connect(ui->btAdd, &QPushButton::clicked, this, &TMediaJieMu::btAddClick);
    connect(ui->btModi, &QPushButton::clicked, this, &TMediaJieMu::btModiClick);
    connect(ui->btCopy, &QPushButton::clicked, this, &TMediaJieMu::btCopyClick);
    connect(ui->btOk, &QPushButton::clicked, this, &TMediaJieMu::btOkClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &TMediaJieMu::btCancelClick);
    connect(ui->btDelete, &QPushButton::clicked, this, &TMediaJieMu::btDeleteClick);
    connect(ui->btFirst, &QPushButton::clicked, this, &TMediaJieMu::btFirstClick);
    connect(ui->btPre, &QPushButton::clicked, this, &TMediaJieMu::btPreClick);
    connect(ui->btNext, &QPushButton::clicked, this, &TMediaJieMu::btNextClick);
    connect(ui->btLast, &QPushButton::clicked, this, &TMediaJieMu::btLastClick);
    connect(ui->btExit, &QPushButton::clicked, this, &TMediaJieMu::btExitClick);
    // The selection model exists only once setModel has run, so this connection must come after
    // it.
    connect(ui->dbgList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TMediaJieMu::qrListAfterScroll);

    ScreenKeys::install(this, keyTable());

    // FormCreate selects the first row, so it runs after currentRowChanged is connected so that
    // the fields get filled.
    FormCreate();
    applyInputMethodRuleToAll(this);
    applyGbkLimits(this);
}

TMediaJieMu::~TMediaJieMu() = default;

void TMediaJieMu::FormCreate() {
    const auto opening = HandOver::readProgrammeListOpening(globals().handOver);
    // The opening is cleared once read, so a later reader does not find it again.
    globals().handOver.clear();
    itemCode_ = opening.itemCode;
    readOnly_ = opening.readOnly;
    ui->lbName->setText(opening.itemName);
    setWindowTitle(readOnly_ ? QStringLiteral("影音资料节目列表查询")
                             : QStringLiteral("影音资料节目列表管理"));

    globals().handOver = QStringLiteral("系统正在初始化，请稍候...");
    TFlash splash;
    splash.showNow();
    globals().handOver.clear();

    // The editing buttons are hidden, and each editing handler also returns at once when readOnly_
    // is set.
    if (readOnly_) {
        for (QWidget* editing :
             {ui->btOk, ui->btCancel, ui->btAdd, ui->btModi, ui->btDelete, ui->btCopy})
            editing->hide();
    }
    closeEdit();
    guard([&] {
        openList();
        goToRow(0);
    });
    // This runs even if loading failed: openList has then cleared the model, so Modify and Delete
    // are disabled.
    applyAvailability();
}

void TMediaJieMu::openList() {
    const SqlText statement = listSql(itemCode_);
    const QString text = TLibDM::dialect().rewrite(statement.text());
    QSqlQuery query;
    // The query is built afresh on each attempt, so a retry after reconnecting uses the current
    // LibDB connection.
    const auto send = [&] {
        query = QSqlQuery(TLibDM::LibDB());
        return query.exec(text);
    };
    if (!sendReconnecting(send, [&] { return query.lastError(); })) {
        const DbError refused = DbError::from(query.lastError());
        // On failure the grid is emptied and laid out before rethrowing, so no rows from an
        // earlier list remain.
        qrList->clear();
        layoutGrid();
        throw refused;
    }
    qrList->setQuery(std::move(query));
    while (qrList->canFetchMore()) qrList->fetchMore();
    layoutGrid();
}

void TMediaJieMu::layoutGrid() {
    QHeaderView* header = ui->dbgList->horizontalHeader();
    int visual = 0;
    // For example, kTitle (3) moves to visual 0, then kLong, kOrder and kLink follow; visual ends
    // at 4, so kId and kCode, now at visual 4 and 5, are hidden.
    for (const GridColumn& c : kGridColumns) {
        qrList->setHeaderData(c.column, Qt::Horizontal, QString::fromUtf16(c.caption));
        header->moveSection(header->visualIndex(c.column), visual++);
        ui->dbgList->setColumnWidth(c.column, c.width);
    }
    // Only the four list columns show; the key, owner and summary stay hidden.
    for (int column = 0; column < qrList->columnCount(); ++column)
        ui->dbgList->setColumnHidden(column, header->visualIndex(column) >= visual);
}

int TMediaJieMu::currentRow() const {
    return ui->dbgList->currentIndex().row();
}

int TMediaJieMu::currentId() const {
    const int row = currentRow();
    // Returns -1 when no row is current; otherwise it reads jm_id from that row's record.
    return row < 0 ? -1 : qrList->record(row).value(QStringLiteral("jm_id")).toInt();
}

int TMediaJieMu::rowOfId(int id) const {
    for (int row = 0; row < qrList->rowCount(); ++row)
        if (qrList->record(row).value(QStringLiteral("jm_id")).toInt() == id) return row;
    // An id that is not found yields row 0, so the caller lands on the first row.
    return 0;
}

void TMediaJieMu::goToRow(int row) {
    // The column is never below kTitle, so the current cell never lands in a hidden column.
    const int column = qMax(ui->dbgList->currentIndex().column(), int(kTitle));
    const QModelIndex target =
        row >= 0 && row < qrList->rowCount() ? qrList->index(row, column) : QModelIndex();
    // Setting the same current index emits no currentRowChanged, so the fields are refreshed
    // directly instead.
    if (target == ui->dbgList->currentIndex())
        showProgramme();
    else
        ui->dbgList->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void TMediaJieMu::qrListAfterScroll() {
    guard([&] { showProgramme(); });
}

void TMediaJieMu::showProgramme() {
    // With no current row, for example an empty list or goToRow(-1), the fields are blanked.
    const int id = currentId();
    if (id < 0) {
        clearFields();
        return;
    }
    // The fields come from a fresh single-row read by id, not from the grid model.
    Query row;
    row.setSql(rowSql(id));
    row.open();
    ui->jm_title->setText(row.text(QStringLiteral("jm_title")));
    ui->jm_link->setText(row.text(QStringLiteral("jm_link")));
    ui->jm_summaary->setPlainText(row.text(QStringLiteral("jm_summaary")));
    ui->jm_long->setText(QString::number(row.integer(QStringLiteral("jm_long"))));
    ui->jm_order->setText(QString::number(row.integer(QStringLiteral("jm_order"))));
    row.close();
}

void TMediaJieMu::clearFields() {
    ui->jm_title->clear();
    ui->jm_link->clear();
    ui->jm_summaary->clear();
    // The number fields reset to "0" rather than to empty.
    ui->jm_long->setText(QStringLiteral("0"));
    ui->jm_order->setText(QStringLiteral("0"));
}

Programme TMediaJieMu::shownProgramme() const {
    return {ui->jm_title->text().trimmed(), ui->jm_long->text().trimmed(),
            ui->jm_order->text().trimmed(), ui->jm_link->text().trimmed(),
            ui->jm_summaary->toPlainText().trimmed()};
}

void TMediaJieMu::beginEdit() {
    ui->gpbView->setEnabled(true);
    ui->btOk->setEnabled(true);
    ui->btCancel->setEnabled(true);
    // The grid and navigation are disabled so that the current row, whose id a modify saves under,
    // cannot change while editing.
    for (QWidget* browsing :
         std::initializer_list<QWidget*>{ui->btAdd, ui->btModi, ui->btDelete, ui->dbgList,
                                         ui->btFirst, ui->btPre, ui->btNext, ui->btLast})
        browsing->setEnabled(false);
    ui->btCopy->hide();
    ui->grbEditSign->show();
    ui->jm_title->setFocus();
}

void TMediaJieMu::closeEdit() {
    ui->gpbView->setEnabled(false);
    ui->btOk->setEnabled(false);
    ui->btCancel->setEnabled(false);
    // Modify and Delete stay disabled, and Copy stays hidden, until applyAvailability is called;
    // every caller of closeEdit except FormCreate calls it afterwards.
    for (QWidget* browsing : std::initializer_list<QWidget*>{ui->btAdd, ui->dbgList, ui->btFirst,
                                                             ui->btPre, ui->btNext, ui->btLast})
        browsing->setEnabled(true);
    ui->grbEditSign->hide();
}

void TMediaJieMu::applyAvailability() {
    const bool hasRows = qrList->rowCount() > 0;
    ui->btOk->setEnabled(false);
    ui->btCancel->setEnabled(false);
    ui->btAdd->setEnabled(true);
    ui->btModi->setEnabled(hasRows);
    ui->btDelete->setEnabled(hasRows);
    ui->btCopy->setVisible(hasRows && !readOnly_);
    // Each return to browsing forgets whether the last edit was an add.
    adding_ = false;
}

void TMediaJieMu::btAddClick() {
    if (readOnly_) return;
    beginEdit();
    adding_ = true;
    clearFields();
}

void TMediaJieMu::btModiClick() {
    if (readOnly_) return;
    beginEdit();
    adding_ = false;
}

void TMediaJieMu::btCopyClick() {
    if (readOnly_) return;
    // Copy is a modify that keeps the shown fields, then saves them as a new programme; adding_
    // must be set after btModiClick, which clears it.
    btModiClick();
    ui->jm_title->setFocus();
    adding_ = true;
}

void TMediaJieMu::btOkClick() {
    if (readOnly_) return;
    guard([&] {
        const Programme programme = shownProgramme();
        // A refused value is reported while the edit is still open.
        const QVector<Failure> failures = Programmes::check(programme);
        if (!failures.isEmpty()) {
            Messages::info(QStringLiteral("提示信息"), failures.first().reason);
            // Only the first failure is reported, and focus moves only where fieldControl returns
            // a control.
            if (QWidget* field = fieldControl(failures.first().field)) field->setFocus();
            return;
        }
        const bool inserted = adding_;
        // The id is taken before openList reloads the list, since the current row changes with it.
        const int changedId = currentId();
        // Written before the edit closes: a refused or failed save keeps it
        // open with everything typed.
        if (inserted && !Programmes::add(itemCode_, programme)) {
            Messages::info(QStringLiteral("提示信息"),
                           QStringLiteral("该影音资料已被其他工作站删除，节目不能保存。"));
            return;
        }
        if (!inserted && !Programmes::update(changedId, programme)) {
            // The programme went meanwhile: saving again stores it as a new one.
            adding_ = true;
            Messages::info(QStringLiteral("提示信息"),
                           QStringLiteral("该节目已被其他工作站删除。您输入的内容仍在编辑中，"
                                          "再按“保存”将作为新节目保存。"));
            return;
        }
        closeEdit();
        openList();
        // A new programme is followed by row 0; a modified one is found again by id, and rowOfId
        // falls back to 0.
        goToRow(inserted ? 0 : rowOfId(changedId));
        applyAvailability();
    });
}

QWidget* TMediaJieMu::fieldControl(Field field) const {
    // Only the title has a control to focus; the other fields give nullptr, so the focus stays
    // where it is.
    switch (field) {
        case Field::Title:
            return ui->jm_title;
        case Field::RunningTime:
        case Field::Order:
        case Field::Link:
        case Field::Summary:
            break;
    }
    return nullptr;
}

void TMediaJieMu::btCancelClick() {
    if (readOnly_) return;
    closeEdit();
    applyAvailability();
    // Re-reading the current programme discards whatever was typed.
    guard([&] { showProgramme(); });
}

void TMediaJieMu::btDeleteClick() {
    // Nothing happens with no current row or in read-only mode.
    if (readOnly_ || currentId() < 0) return;
    if (!Messages::question(QStringLiteral("提示信息"), QStringLiteral("您确定要删除此记录吗？")))
        return;
    guard([&] {
        Programmes::remove(currentId());
        openList();
        goToRow(0);
        applyAvailability();
    });
}

void TMediaJieMu::btFirstClick() {
    goToRow(0);
}

void TMediaJieMu::btPreClick() {
    if (currentRow() > 0) goToRow(currentRow() - 1);
}

void TMediaJieMu::btNextClick() {
    if (currentRow() + 1 < qrList->rowCount()) goToRow(currentRow() + 1);
}

void TMediaJieMu::btLastClick() {
    // With no rows this is goToRow(-1), which clears the current index and blanks the fields.
    goToRow(qrList->rowCount() - 1);
}

void TMediaJieMu::btExitClick() {
    close();
}

KeyTable TMediaJieMu::keyTable() {
    KeyTable keys;
    // Each key is captured by value so that the release handler knows which key it serves.
    for (const int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F6, Qt::Key_F9})
        keys.onRelease.insert(key, [this, key] { keyReleased(key); });
    const auto digitsOnly = [](const QKeyEvent& key) {
        return numberFieldAccepts(key.key(), key.text());
    };
    // The running-time and order fields take only the keys that numberFieldAccepts allows.
    keys.accepts.insert(ui->jm_long, digitsOnly);
    keys.accepts.insert(ui->jm_order, digitsOnly);
    keys.apostropheAsDoubleQuote = true;
    return keys;
}

void TMediaJieMu::keyReleased(int key) {
    // The command depends on the read-only flag and on whether Copy is currently shown within the
    // dialog.
    switch (commandForKey(key, readOnly_, ui->btCopy->isVisibleTo(this))) {
        case KeyCommand::Add:
            btAddClick();
            break;
        case KeyCommand::Save:
            btOkClick();
            break;
        case KeyCommand::Cancel:
            btCancelClick();
            break;
        case KeyCommand::Copy:
            btCopyClick();
            break;
        case KeyCommand::Exit:
            btExitClick();
            break;
        case KeyCommand::None:
            break;
    }
}
