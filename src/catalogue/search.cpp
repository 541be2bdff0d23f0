#include "catalogue/search.h"

#include <QApplication>
#include <QKeyEvent>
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

using namespace SearchCondition;

TSearch::TSearch(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TSearch>()) {
    ui->setupUi(this);
    // On top, with a caption but no system menu or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(size());
    if (!owner) {
        if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }

    ui->cbAndOr->addItems(connectiveCaptions());
    ui->cbAndOr->setCurrentIndex(-1);
    ui->cbOperate->setInsertPolicy(QComboBox::NoInsert);
    ui->dtpDate->setDate(Clock::today());

    connect(ui->cbField, &QComboBox::currentIndexChanged, this, &TSearch::cbFieldChange);
    connect(ui->btAppend, &QPushButton::clicked, this, &TSearch::btAppendClick);
    connect(ui->bbtRefresh, &QPushButton::clicked, this, &TSearch::bbtRefreshClick);
    connect(ui->bbtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->bbtExit, &QPushButton::clicked, this, &TSearch::bbtExitClick);

    // The dialog sees every key before its controls do. The filter sits on the
    // controls that take the focus only, so a key passed on to a container is
    // seen once.
    for (QWidget* child : findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus) child->installEventFilter(this);
    applyInputMethodRuleToAll(this);
}

TSearch::~TSearch() = default;

void TSearch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TSearch::FormShow() {
    firstAdded_ = false;
    globals().handOver.clear();
    ui->memDsp->clear();
    ui->cbAndOr->hide();
    fields_ = offeredFields(globals().queryFields);
    {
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
    if (index < 0 || index >= fields_.size()) return;
    const QueryField& field = fields_.at(index);

    // An operator already in the box stays there; the append command judges it.
    const QString operatorText = ui->cbOperate->currentText();
    ui->cbOperate->clear();
    ui->cbOperate->addItems(operatorCaptions(field.kind));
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
    ui->cbList->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

void TSearch::btAppendClick() {
    Choice choice;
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
    if (!added.error.isEmpty()) {
        Messages::error(QStringLiteral("错误提示"), added.error);
        focusOn(added.focus);
        return;
    }
    if (!firstAdded_) {
        firstAdded_ = true;
        ui->cbAndOr->show();
    }
    ui->memDsp->appendPlainText(added.display);
    globals().handOver = HandOver::withQueryPiece(globals().handOver, added.piece);
    ui->bbtOk->setFocus();
}

void TSearch::bbtRefreshClick() {
    ui->memDsp->clear();
    globals().handOver.clear();
    firstAdded_ = false;
}

void TSearch::bbtExitClick() {
    reject();
}

void TSearch::reject() {
    globals().handOver.clear();
    QDialog::reject();
}

QWidget* TSearch::shownValueControl() const {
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

QWidget* TSearch::controlOf(QObject* watched) const {
    const QList<QWidget*> controls = {ui->cbAndOr,  ui->cbField, ui->cbOperate,
                                      ui->edtValue, ui->dtpDate, ui->cbList};
    for (QObject* at = watched; at && at != this; at = at->parent())
        for (QWidget* control : controls)
            if (at == control) return control;
    return nullptr;
}

bool TSearch::keyReleased(int key) {
    switch (key) {
        case Qt::Key_F2:
            btAppendClick();
            return true;
        case Qt::Key_F3:
            ui->bbtOk->click();
            return true;
        case Qt::Key_F5:
            bbtRefreshClick();
            return true;
        case Qt::Key_F6:
            if (ui->cbAndOr->isVisibleTo(this)) ui->cbAndOr->setFocus();
            return true;
        case Qt::Key_F7:
            ui->cbField->setFocus();
            return true;
        case Qt::Key_F8:
            ui->cbOperate->setFocus();
            return true;
        case Qt::Key_F9:
            shownValueControl()->setFocus();
            return true;
        default:
            return false;
    }
}

bool TSearch::enterPressed(QWidget* control) {
    if (control == ui->cbAndOr)
        ui->cbField->setFocus();
    else if (control == ui->cbField)
        ui->cbOperate->setFocus();
    else if (control == ui->cbOperate)
        shownValueControl()->setFocus();
    else if (control == ui->edtValue)
        btAppendClick();
    else if (control == ui->dtpDate || control == ui->cbList)
        ui->btAppend->setFocus();
    else
        return false;
    return true;
}

void TSearch::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat() || !keyReleased(event->key())) QDialog::keyReleaseEvent(event);
}

bool TSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && keyReleased(key->key())) return true;
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return enterPressed(controlOf(watched));
    }
    return QDialog::eventFilter(watched, event);
}
