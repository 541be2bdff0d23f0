#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QVector>
#include <memory>

#include "core/globals.h"
#include "data/sqltext.h"

namespace Ui {
class TNotePad;
}
class QSqlQueryModel;

// Creates lib_notepad when the database lacks it.
void ensureNotepadTable();

// The notes written since the first day of the month of today, newest first.
SqlText monthListSql(const QDate& today);
// Every note matching a query-builder condition (all notes when it is empty).
SqlText findListSql(const QString& condition);
// The notebook's searchable columns for the query builder, terminator included.
QVector<QueryField> notepadQueryFields();
// A condition comparing the note text for equality cannot be used: the text
// is long and compares only with 包含.
bool comparesNoteTextExactly(const QString& condition);

// Notes keep no single quotes: each becomes a grave accent.
QString noteTextToStore(const QString& typed);
// The writer of a note and the account "system" may change or delete it.
bool mayChangeNote(const QString& writer, const QString& operatorCode);
// np_date as the database returns it (a timestamp, or text on SQLite).
QDateTime noteDateTime(const QVariant& stored);

// The notebook: dated notes of the operators, listed by month, found with
// the query builder, changed and deleted by their writer or "system".
class TNotePad : public QDialog {
    Q_OBJECT
public:
    explicit TNotePad(QWidget* parent = nullptr);
    ~TNotePad() override;

private Q_SLOTS:
    void btAddClick();
    void btModiClick();
    void btOkClick();
    void btCancelClick();
    void btDeleteClick();
    void btFindClick();
    void qrMainAfterScroll();

private:
    void FormCreate();
    void openList(const SqlText& sql, int noteToShow = -1);
    void moveTo(int row);
    int currentRow() const;
    QVariant currentValue(const QString& column) const;
    void setEditing(bool editing);
    void updateNavigator();

    std::unique_ptr<Ui::TNotePad> ui;
    QSqlQueryModel* qrMain;
    SqlText listSql_;
    bool adding_ = false;
};
