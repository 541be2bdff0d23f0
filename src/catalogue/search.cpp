/*
 * Builds a query condition one piece at a time. The chosen field decides the offered operators and
 * which value control shows. Each append hands the whole choice to SearchCondition::append, which
 * either names an error and the control to focus, or gives a display line and a piece. The display
 * line goes into memDsp and the piece is added to globals().handOver. Showing, Refresh and reject
 * each clear handOver, so a cancelled dialog leaves an empty condition.
 */
#include "catalogue/search.h"

#include <QApplication>
#include <QScreen>
#include <QSignalBlocker>

#include "core/clock.h"
#include "core/globals.h"
#include "core/guard.h"
#include "core/handover.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "data/query.h"
#include "ui_search.h"
#include "widgets/screenkeys.h"

using namespace SearchCondition;

TSearch::TSearch(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TSearch>()) {
    ui->setupUi(this);
    // On top, with a caption but no system menu or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    // Locks the dialog at its designed size.
    setFixedSize(size());
    // With no owner the dialog would have no place to centre on, so it is placed at the middle of
    // the primary screen.
    if (!owner) {
        if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }

    ui->cbAndOr->addItems(connectiveCaptions());
    // The connective starts empty and hidden; it only matters from the second piece on.
    ui->cbAndOr->setCurrentIndex(-1);
    // A typed operator is not added to the list, but it stays as edit text for append to judge.
    ui->cbOperate->setInsertPolicy(QComboBox::NoInsert);
    ui->dtpDate->setDate(Clock::today());

    connect(ui->cbField, &QComboBox::currentIndexChanged, this, &TSearch::cbFieldChange);
    connect(ui->btAppend, &QPushButton::clicked, this, &TSearch::btAppendClick);
    connect(ui->bbtRefresh, &QPushButton::clicked, this, &TSearch::bbtRefreshClick);
    connect(ui->bbtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->bbtExit, &QPushButton::clicked, this, &TSearch::bbtExitClick);

    ScreenKeys::install(this, keyTable());
    applyInputMethodRuleToAll(this);
}

TSearch::~TSearch() = default;

void TSearch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show made by the program resets the condition; a show from the window system, such as
    // a restore, keeps the pieces built so far.
    if (!event->spontaneous()) FormShow();
}

void TSearch::FormShow() {
    firstAdded_ = false;
    globals().handOver.clear();
    ui->memDsp->clear();
    ui->cbAndOr->hide();
    // fields_ lines up with the cbField items, so a combo index is also an index into fields_.
    fields_ = offeredFields(globals().queryFields);
    {
        // Blocked so that clearing and refilling the combo does not run cbFieldChange halfway
        // through.
        const QSignalBlocker blocker(ui->cbField);
        ui->cbField->clear();
        for (const QueryField& field : fields_) ui->cbField->addItem(field.caption);
        ui->cbField->setCurrentIndex(-1);
    }
    ui->cbOperate->clear();
    ui->cbOperate->addItems(defaultOperatorCaptions());
    ui->cbOperate->setCurrentIndex(-1);
    ui->edtValue->show();
    ui->dtpDate->hide();
    ui->cbList->hide();
}

void TSearch::cbFieldChange() {
    const int index = ui->cbField->currentIndex();
    // A cleared combo reports -1, which leaves the controls as they are.
    if (index < 0 || index >= fields_.size()) return;
    const QueryField& field = fields_.at(index);

    // An operator already in the box stays there; the append command judges it.
    const QString operatorText = ui->cbOperate->currentText();
    ui->cbOperate->clear();
    ui->cbOperate->addItems(operatorCaptions(field.kind));
    // When the old operator is not offered for the new field's kind, findText gives -1;
    // setEditText still puts the old text back.
    ui->cbOperate->setCurrentIndex(ui->cbOperate->findText(operatorText));
    ui->cbOperate->setEditText(operatorText);

    const ValueControl control = valueControlFor(field.kind);
    ui->edtValue->setVisible(control == ValueControl::Edit);
    ui->dtpDate->setVisible(control == ValueControl::Date);
    ui->cbList->setVisible(control == ValueControl::List);
    if (control == ValueControl::List) guard([&] { fillLookupList(field.lookup); });
}

void TSearch::fillLookupList(const QString& source) {
    ui->cbList->clear();
    // LibDB is the only database there is; the statement runs there.
    Query qrList;
    qrList.setSql(splitLookup(source).statement);
    qrList.open();
    QStringList items;
    for (; !qrList.eof(); qrList.next())
        items << lookupItem(qrList.raw().value(0).toInt(), qrList.raw().value(1).toString());
    qrList.close();
    ui->cbList->addItems(items);
    // Selects the first entry, or none when the statement returned no rows.
    ui->cbList->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

void TSearch::btAppendClick() {
    Choice choice;
    // Tells append whether a piece already exists, since only later pieces take a connective.
    choice.hasFirst = firstAdded_;
    choice.connectiveText = ui->cbAndOr->currentText();
    choice.connectiveIndex = ui->cbAndOr->currentIndex();
    choice.fieldText = ui->cbField->currentText();
    choice.fieldIndex = ui->cbField->currentIndex();
    choice.operatorText = ui->cbOperate->currentText();
    choice.editText = ui->edtValue->text();
    choice.listItem = ui->cbList->currentText();
    choice.date = ui->dtpDate->date();

    const Appended added = append(choice, fields_);
    // On an error nothing is added; the focus moves to the control append names.
    if (!added.error.isEmpty()) {
        Messages::error(QStringLiteral("错误提示"), added.error);
        focusOn(added.focus);
        return;
    }
    // Shows the connective box after the first accepted piece, ready for the next one.
    if (!firstAdded_) {
        firstAdded_ = true;
        ui->cbAndOr->show();
    }
    ui->memDsp->appendPlainText(added.display);
    // The new piece is added to the condition built so far in handOver.
    globals().handOver = HandOver::withQueryPiece(globals().handOver, added.piece);
    // Focus goes to OK, so Enter accepts the condition built so far.
    ui->bbtOk->setFocus();
}

void TSearch::bbtRefreshClick() {
    ui->memDsp->clear();
    globals().handOver.clear();
    // After this, the next append counts as the first piece again.
    firstAdded_ = false;
}

void TSearch::bbtExitClick() {
    reject();
}

// Esc reaches reject too, so every way of cancelling leaves an empty condition.
void TSearch::reject() {
    globals().handOver.clear();
    QDialog::reject();
}

QWidget* TSearch::shownValueControl() const {
    // Chooses by the visibility cbFieldChange set; the text edit is the default when neither the
    // date nor the list shows.
    if (ui->dtpDate->isVisibleTo(this)) return ui->dtpDate;
    if (ui->cbList->isVisibleTo(this)) return ui->cbList;
    return ui->edtValue;
}

void TSearch::focusOn(Focus focus) {
    switch (focus) {
        case Focus::Connective:
            ui->cbAndOr->setFocus();
            break;
        case Focus::Field:
            ui->cbField->setFocus();
            break;
        case Focus::Operator:
            ui->cbOperate->setFocus();
            break;
        case Focus::Value:
            shownValueControl()->setFocus();
            break;
        case Focus::None:
            break;
    }
}

KeyTable TSearch::keyTable() {
    KeyTable keys;
    keys.onRelease = {
        {Qt::Key_F2, [this] { btAppendClick(); }},
        {Qt::Key_F3, [this] { ui->bbtOk->click(); }},
        {Qt::Key_F5, [this] { bbtRefreshClick(); }},
        {Qt::Key_F6,
         [this] {
             // F6 does nothing until the connective box has been shown by a first piece.
             if (ui->cbAndOr->isVisibleTo(this)) ui->cbAndOr->setFocus();
         }},
        {Qt::Key_F7, [this] { ui->cbField->setFocus(); }},
        {Qt::Key_F8, [this] { ui->cbOperate->setFocus(); }},
        {Qt::Key_F9, [this] { shownValueControl()->setFocus(); }},
    };
    // Enter walks the focus from connective to field to operator to value. Enter in the text edit
    // appends at once; the date and list move to the append button instead.
    keys.enter = {
        {ui->cbAndOr, [this] { ui->cbField->setFocus(); }},
        {ui->cbField, [this] { ui->cbOperate->setFocus(); }},
        {ui->cbOperate, [this] { shownValueControl()->setFocus(); }},
        {ui->edtValue, [this] { btAppendClick(); }},
        {ui->dtpDate, [this] { ui->btAppend->setFocus(); }},
        {ui->cbList, [this] { ui->btAppend->setFocus(); }},
    };
    return keys;
}
