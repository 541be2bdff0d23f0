/*
 * A bar of ten tool buttons moves through and edits one Table, and the current index of a
 * selection model is the current row. Clicks and the F2–F5 key table go through click, which runs
 * the action inside guard and then updates which buttons are enabled. Row changes from elsewhere,
 * such as a grid click, arrive in onCurrentRowChanged; it posts the row being left and moves back
 * when the post is refused. busy_ silences that handler while the bar moves the selection itself.
 * lastKey_ and lastRow_ let onModelReset find the same record again after a post, cancel or
 * refresh reloads the table.
 */
#include "widgets/recordbar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDataWidgetMapper>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlIndex>
#include <QTableView>
#include <QToolButton>

#include "core/dberror.h"
#include "core/guard.h"
#include "data/table.h"

// keyTable registers only these four keys, so its dereference of the result never meets nullopt.
std::optional<RecordBar::Button> recordBarKey(int key) {
    switch (key) {
        case Qt::Key_F2:
            return RecordBar::Insert;
        case Qt::Key_F3:
            return RecordBar::Post;
        case Qt::Key_F4:
            return RecordBar::Cancel;
        case Qt::Key_F5:
            return RecordBar::Refresh;
        default:
            return std::nullopt;
    }
}

namespace {

// The glyphs of the ten buttons, in button order.
const char16_t* const kGlyphs[] = {u"|◀", u"◀", u"▶", u"▶|", u"＋", u"－", u"▲", u"✔", u"✘", u"↻"};

// Walks up to the first QTableView ancestor, stopping at the window, so a grid in another window
// is never found.
QTableView* gridOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QTableView*>(w)) return view;
        if (w->isWindow()) break;
    }
    return nullptr;
}

}  // namespace

RecordBar::RecordBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The Button values double as indexes into buttons_ and kGlyphs, so the enum order is the
    // button order. The object name is "nb" plus the enum key, for example nbInsert.
    for (int b = First; b <= Refresh; ++b) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("nb%1").arg(
            QString::fromLatin1(QMetaEnum::fromType<Button>().valueToKey(b))));
        button->setText(QString::fromUtf16(kGlyphs[b]));
        // With NoFocus a click leaves the focus in the field being edited, where flushEditors
        // looks for a grid cell editor.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QToolButton::clicked, this, [this, b] { click(Button(b)); });
        layout->addWidget(button);
        buttons_ << button;
        shown_ << Button(b);
    }
    setHints({QStringLiteral("移动到表的第一条记录"), QStringLiteral("移动到上一条记录"),
              QStringLiteral("移动到下一条记录"), QStringLiteral("移动到表的最后一条记录"),
              QStringLiteral("插入一条新记录"), QStringLiteral("删除当前记录"),
              QStringLiteral("编辑当前记录"), QStringLiteral("确认当前所有改动"),
              QStringLiteral("取消当前所有改动"), QStringLiteral("刷新当前表数据")});
    // With no table bound, every button starts disabled.
    updateButtons();
}

void RecordBar::bind(Table* table, QItemSelectionModel* selection) {
    table_ = table;
    // Without a selection model, the bar makes its own, which the bar owns.
    selection_ = selection ? selection : new QItemSelectionModel(table, this);
    keyColumns_.clear();
    const QSqlIndex key = table->database().primaryIndex(table->tableName());
    // The key columns come from the primary index; with no primary index keyOf falls back to every
    // column.
    for (int i = 0; i < key.count(); ++i) keyColumns_ << table->fieldIndex(key.fieldName(i));
    connect(selection_, &QItemSelectionModel::currentRowChanged, this,
            &RecordBar::onCurrentRowChanged);
    connect(table, &QAbstractItemModel::modelReset, this, &RecordBar::onModelReset);
    connect(table, &QAbstractItemModel::rowsInserted, this, &RecordBar::updateButtons);
    connect(table, &QAbstractItemModel::rowsRemoved, this, &RecordBar::updateButtons);
    // On a first bind lastKey_ is empty and lastRow_ is -1, so qBound puts the bar on row 0 when
    // the table has rows.
    onModelReset();
}

void RecordBar::bindMapper(QDataWidgetMapper* mapper) {
    mapper_ = mapper;
    // The mapper jumps to the current row at once; -1 means no record.
    mapper_->setCurrentIndex(currentRow());
}

void RecordBar::setHints(const QStringList& hints) {
    // Hints beyond the tenth are ignored, and a shorter list leaves the later buttons' hints as
    // they were.
    for (int b = 0; b < buttons_.size() && b < hints.size(); ++b) {
        buttons_[b]->setToolTip(hints[b]);
        buttons_[b]->setStatusTip(hints[b]);
    }
}

void RecordBar::setShownButtons(const QList<Button>& buttons) {
    shown_ = buttons;
    // A hidden button also stops click, which checks isShown.
    for (int b = 0; b < buttons_.size(); ++b) buttons_[b]->setVisible(shown_.contains(Button(b)));
}

bool RecordBar::isShown(Button button) const {
    return shown_.contains(button);
}

QToolButton* RecordBar::button(Button button) const {
    // value() gives nullptr for an index outside buttons_.
    return buttons_.value(button);
}

int RecordBar::currentRow() const {
    return selection_ ? selection_->currentIndex().row() : -1;
}

void RecordBar::setCurrentRow(int row) {
    if (!table_ || row < 0 || row >= table_->rowCount()) return;
    // Keeps the current column, or column 0 when there is none (column -1).
    const int column = qMax(0, selection_->currentIndex().column());
    // Not done quietly: onCurrentRowChanged sees the change and posts the row being left.
    selection_->setCurrentIndex(table_->index(row, column), QItemSelectionModel::ClearAndSelect);
}

void RecordBar::click(Button button) {
    // Hidden, disabled or unbound means no action, so the function keys follow the state of the
    // buttons.
    if (!table_ || !isShown(button) || !buttons_[button]->isEnabled()) return;
    guard([&] { run(button); });
    updateButtons();
    emit clicked(button);
}

void RecordBar::run(Button button) {
    // The moves go from where the posted row now stands.
    if (button <= Last && !postPending()) return;
    // The row is read after the post, because the model reset from the post may have moved the
    // selection.
    const int row = currentRow();
    // last is -1 for an empty table. setCurrentRow ignores out-of-range rows, so Prior on row 0 or
    // Next on the last row does nothing.
    const int last = table_->rowCount() - 1;
    switch (button) {
        case First:
            setCurrentRow(0);
            break;
        case Prior:
            setCurrentRow(row - 1);
            break;
        case Next:
            setCurrentRow(row + 1);
            break;
        case Last:
            setCurrentRow(last);
            break;
        case Insert:
            insert();
            break;
        case Delete:
            // Deleting the unposted inserted row just cancels the insert. Otherwise the row and
            // its key are remembered, so the reset after the handler's delete lands on or near
            // that place.
            if (isInserting() && row == insertedRow_) {
                cancel();
            } else if (row >= 0 && deleteHandler_) {
                lastRow_ = row;
                lastKey_ = keyOf(row);
                deleteHandler_(row);
            }
            break;
        // Edit has no action of its own; click still emits clicked for it.
        case Edit:
            break;
        case Post:
            post();
            break;
        case Cancel:
            cancel();
            break;
        case Refresh:
            refresh();
            break;
    }
}

void RecordBar::flushEditors() {
    // submit moves the mapped widgets' values into the table before isDirty is checked.
    if (mapper_ && mapper_->currentIndex() >= 0) mapper_->submit();
    // A grid cell still being typed into belongs to the row as well.
    QWidget* focus = window()->focusWidget();
    QTableView* grid = focus ? gridOf(focus) : nullptr;
    // grid != focus means the focus is in a cell editor inside the grid. commitData and
    // closeEditor are protected slots of QAbstractItemView, hence invokeMethod by name.
    if (grid && grid != focus && grid->model() == table_) {
        QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, focus));
        QMetaObject::invokeMethod(
            grid, "closeEditor", Q_ARG(QWidget*, focus),
            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

bool RecordBar::postRow(int row, int stayOnRow) {
    // A refusal returns before any state changes.
    if (beforePost_ && !beforePost_(row)) return false;
    QScopedValueRollback quiet(busy_, true);
    // The key of stayOnRow is taken before the post, so onModelReset can find that record again.
    // For example, leaving row 3 for row 5 remembers row 5's key. busy_ keeps the reset's
    // selection moves quiet.
    lastKey_ = keyOf(stayOnRow);
    lastRow_ = stayOnRow;
    table_->post();
    insertedRow_ = -1;
    return true;
}

bool RecordBar::postPending() {
    flushEditors();
    // Nothing to post counts as success.
    if (!isInserting() && !table_->isDirty()) return true;
    const int row = currentRow();
    if (!postRow(row, row)) return false;
    emit posted();
    return true;
}

void RecordBar::post() {
    flushEditors();
    const int row = currentRow();
    if (row < 0) return;
    if (postRow(row, row)) emit posted();
}

void RecordBar::insert() {
    if (!postPending()) return;
    // The new row goes in at the current row, pushing that row down, or at row 0 when there is
    // none.
    const int row = qMax(0, currentRow());
    {
        QScopedValueRollback quiet(busy_, true);
        // A refused insert becomes a DbError for the guard in click.
        if (!table_->insertRow(row)) throw DbError::from(table_->lastError());
        insertedRow_ = row;
        // moveQuietly emits nothing, so both signals follow after busy_ is restored.
        moveQuietly(row);
    }
    emit inserted(row);
    emit rowEntered(row);
}

void RecordBar::cancel() {
    const bool wasInserting = isInserting();
    // back is the inserted row's place, which holds the next record once the insert is cancelled,
    // or else the current row.
    const int back = wasInserting ? insertedRow_ : currentRow();
    {
        QScopedValueRollback quiet(busy_, true);
        table_->cancel();
        insertedRow_ = -1;
        // The row is clamped to the new last row. Cancelling an insert at row 5 of a 5-row table
        // lands on row 4; an empty table gives -1 and clears the selection.
        moveQuietly(qMin(back, table_->rowCount() - 1));
    }
    emit cancelled();
    // A plain cancel keeps the same record current, so only a cancelled insert reports a row
    // entered.
    if (wasInserting) emit rowEntered(currentRow());
}

void RecordBar::refresh() {
    if (!postPending()) return;
    {
        QScopedValueRollback quiet(busy_, true);
        // The key is remembered so that the reopened table comes back on the same record.
        lastKey_ = keyOf(currentRow());
        lastRow_ = currentRow();
        table_->open();
    }
    emit rowEntered(currentRow());
}

void RecordBar::onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Ignored while the bar moves the selection itself, and for a cleared index.
    if (busy_ || !current.isValid()) return;
    const int from = previous.row();
    // A change of column within the same row skips posting and only re-enters the row.
    if (from >= 0 && from != current.row()) {
        if (mapper_) mapper_->submit();
        if (isInserting() || table_->isDirty()) {
            bool posted = false;
            const int to = current.row();
            // Posting with to as stayOnRow makes the reset come back to the target record. If
            // posted stays false, the selection moves back to from quietly.
            guard([&] { posted = postRow(from, to); });
            if (!posted) {
                moveQuietly(from);
                return;
            }
            emit this->posted();
            // The reset decided where the selection is now, so that row is entered rather than to.
            enterRow(currentRow());
            return;
        }
    }
    enterRow(current.row());
}

void RecordBar::onModelReset() {
    // A reset drops any unposted insert.
    insertedRow_ = -1;
    const int rows = table_ ? table_->rowCount() : 0;
    int row = rowOfKey(lastKey_);
    // If the key is gone, lastRow_ is clamped into range: lastRow_ 7 on 5 rows gives 4, and an
    // empty table gives -1.
    if (row < 0) row = rows == 0 ? -1 : qBound(0, lastRow_, rows - 1);
    // Inside a bar action the move stays quiet, and the action emits its own signals.
    if (busy_)
        moveQuietly(row);
    else
        enterRow(row);
}

void RecordBar::enterRow(int row) {
    moveQuietly(row);
    emit rowEntered(row);
}

void RecordBar::moveQuietly(int row) {
    // busy_ is set here too, so callers outside a busy block don't trigger onCurrentRowChanged.
    QScopedValueRollback quiet(busy_, true);
    if (table_ && row >= 0 && row < table_->rowCount()) {
        const int column = qMax(0, selection_->currentIndex().column());
        selection_->setCurrentIndex(table_->index(row, column),
                                    QItemSelectionModel::ClearAndSelect);
    } else {
        // Any out-of-range row, -1 included, clears the selection; lastRow_ and lastKey_ then hold
        // -1 and an empty key.
        row = -1;
        selection_->clear();
    }
    if (mapper_) {
        mapper_->setCurrentIndex(row);
        if (row < 0) {
            // No record: the controls show nothing rather than the last one.
            for (int section = 0; table_ && section < table_->columnCount(); ++section)
                if (auto* edit = qobject_cast<QLineEdit*>(mapper_->mappedWidgetAt(section)))
                    edit->clear();
        }
    }
    lastRow_ = row;
    lastKey_ = keyOf(row);
    updateButtons();
}

QStringList RecordBar::keyOf(int row) const {
    QStringList key;
    // Values are trimmed, so a key that differs only in surrounding spaces still matches; an
    // invalid row gives an empty list.
    if (!table_ || row < 0 || row >= table_->rowCount()) return key;
    if (keyColumns_.isEmpty()) {
        for (int c = 0; c < table_->columnCount(); ++c)
            key << table_->data(table_->index(row, c), Qt::EditRole).toString().trimmed();
    } else {
        for (int c : keyColumns_)
            key << table_->data(table_->index(row, c), Qt::EditRole).toString().trimmed();
    }
    return key;
}

int RecordBar::rowOfKey(const QStringList& key) const {
    // An empty key never matches, so an empty lastKey_ always falls back to lastRow_. The search
    // is linear and builds keyOf for each row.
    if (key.isEmpty() || !table_) return -1;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (keyOf(row) == key) return row;
    return -1;
}

void RecordBar::updateButtons() {
    const int rows = table_ ? table_->rowCount() : 0;
    const int row = currentRow();
    const bool bound = !table_.isNull();
    const bool onRow = row >= 0;
    // First and Prior need a row above, Next and Last a row below. On row 0 of 3, only Next and
    // Last of those four are enabled.
    buttons_[First]->setEnabled(row > 0);
    buttons_[Prior]->setEnabled(row > 0);
    buttons_[Next]->setEnabled(onRow && row < rows - 1);
    buttons_[Last]->setEnabled(onRow && row < rows - 1);
    buttons_[Insert]->setEnabled(bound);
    buttons_[Delete]->setEnabled(onRow);
    buttons_[Edit]->setEnabled(onRow);
    buttons_[Post]->setEnabled(onRow);
    buttons_[Cancel]->setEnabled(onRow);
    buttons_[Refresh]->setEnabled(bound);
}

KeyTable RecordBar::keyTable() {
    KeyTable keys;
    for (const int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5})
        keys.onRelease.insert(key, [this, key] { click(*recordBarKey(key)); });
    return keys;
}
