#pragma once

#include <QItemSelectionModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/screenkeys.h"

class QDataWidgetMapper;
class QModelIndex;
class QToolButton;
class Table;

// The record bar of a table screen: ten buttons that move through, insert,
// delete, edit, post, cancel and refresh the rows of one table object. The
// current row is the current index of a selection model on the table (a
// grid's, or the bar's own for screens whose controls go through a widget
// mapper). Moving off a row with pending changes posts them first; a refused
// post keeps the row current and open for correction.
class RecordBar : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)

    explicit RecordBar(QWidget* parent = nullptr);

    // selection: the grid's selection model on the table, or nullptr for one of the bar's own.
    void bind(Table* table, QItemSelectionModel* selection = nullptr);
    // The mapper's widgets follow the current row; their values reach the
    // table before a post and are reloaded after a cancel.
    void bindMapper(QDataWidgetMapper* mapper);

    // Hints in button order, ten of them; a new bar has the hints of a
    // table's records ("移动到表的第一条记录" ...).
    void setHints(const QStringList& hints);
    void setShownButtons(const QList<Button>& buttons);
    bool isShown(Button button) const;
    QToolButton* button(Button button) const;

    // Called with the current row just before it is posted; false stops the post.
    void setBeforePost(std::function<bool(int row)> check) { beforePost_ = std::move(check); }
    // The screen's own delete: asks its question and deletes the row itself.
    // Without one the delete button does nothing.
    void setDeleteHandler(std::function<void(int row)> handler) {
        deleteHandler_ = std::move(handler);
    }

    // The screen's key table with the bar's function keys: F2 insert, F3 post,
    // F4 cancel and F5 refresh on key release anywhere in the screen.
    KeyTable keyTable();

    QItemSelectionModel* selectionModel() const { return selection_; }
    int currentRow() const;
    void setCurrentRow(int row);
    // The row started by insert and not yet posted or cancelled, or -1.
    int insertedRow() const { return insertedRow_; }
    bool isInserting() const { return insertedRow_ >= 0; }

    // Runs a button's action as a click would, when the button is shown and enabled.
    void click(Button button);

Q_SIGNALS:
    // The current row became another record: a move, an insert, a cancel, a
    // delete or a refresh.
    void rowEntered(int row);
    void inserted(int row);
    void posted();
    void cancelled();
    void clicked(RecordBar::Button button);

private:
    void run(Button button);
    void flushEditors();
    bool postPending();
    void post();
    void cancel();
    void insert();
    void refresh();
    void updateButtons();

    void onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void onModelReset();
    void enterRow(int row);
    void moveQuietly(int row);
    QStringList keyOf(int row) const;
    int rowOfKey(const QStringList& key) const;
    bool postRow(int row, int stayOnRow);

    QPointer<Table> table_;
    QPointer<QItemSelectionModel> selection_;
    QPointer<QDataWidgetMapper> mapper_;
    QList<QToolButton*> buttons_;
    QList<Button> shown_;
    std::function<bool(int)> beforePost_;
    std::function<void(int)> deleteHandler_;
    QList<int> keyColumns_;
    QStringList lastKey_;
    int lastRow_ = -1;
    int insertedRow_ = -1;
    bool busy_ = false;
};

// The record bar's function keys: F2 insert, F3 post, F4 cancel, F5 refresh.
std::optional<RecordBar::Button> recordBarKey(int key);
