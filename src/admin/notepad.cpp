/*
 * Keeps the operators' notebook in lib_notepad. Free functions create the table when it is absent,
 * build the month and search statements, clean note text, decide who may change a note and read
 * np_date in either stored form. TNotePad fills a QSqlQueryModel completely through openList,
 * which keeps the last accepted statement in listSql_; a delete reruns it, and a refused statement
 * restores it. The enabled state of the edit group is the editing mode, read by updateNavigator,
 * qrMainAfterScroll and btOkClick, while adding_ decides whether OK inserts or updates. Each
 * change is written with its own statement, and then the list is read again.
 */
#include "admin/notepad.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "catalogue/search.h"
#include "core/clock.h"
#include "core/dberror.h"
#include "core/guard.h"
#include "core/handover.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "core/modal.h"
#include "data/libdm.h"
#include "data/query.h"
#include "ui_notepad.h"
#include "widgets/screenkeys.h"

namespace {

// The caption that comes before "code:name" on the writer label.
const QString kWriterCaption = QStringLiteral("记录者：");

// The note list shows its one column as "yyyy-mm-dd hh:nn".
class NoteDateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Used for the whole grid, though only np_date is visible. An invalid moment shows as empty
    // text, since an invalid QDateTime formats to nothing.
    QString displayText(const QVariant& value, const QLocale&) const override {
        return noteDateTime(value).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    }
};

}  // namespace

void ensureNotepadTable() {
    Query qrTmp;
    // sysobjects is the server's object catalogue, and any row named lib_notepad counts as the
    // table being present.
    qrTmp.setSql(QStringLiteral("select * from sysobjects where name ='lib_notepad'"));
    qrTmp.open();
    const bool exists = !qrTmp.isEmpty();
    qrTmp.close();
    if (exists) return;
    const QString tab = QStringLiteral("\t");
    // np_no is an identity key numbered from 1; the tabs only lay out the statement text.
    qrTmp.setSql(SqlText{
        QStringLiteral("create table lib_notepad ( "),
        tab + QStringLiteral("np_no ") + tab + tab +
            QStringLiteral("int NOT NULL IDENTITY (1, 1),"),
        tab + QStringLiteral("np_date ") + tab + QStringLiteral("datetime default(getdate()),"),
        tab + QStringLiteral("np_text ") + tab + QStringLiteral("text default(''),"),
        tab + QStringLiteral("np_operator ") + tab + QStringLiteral("char(6) default(''),"),
        tab + QStringLiteral("np_oprname ") + tab + QStringLiteral("char(20) default('')"),
        QStringLiteral(") ")});
    qrTmp.exec();
    // The primary key is added by a second statement, once the table exists.
    qrTmp.setSql(SqlText{QStringLiteral("ALTER TABLE lib_notepad ADD CONSTRAINT "),
                         QStringLiteral("PK_lib_notepad PRIMARY KEY NONCLUSTERED"),
                         QStringLiteral("(np_no)")});
    qrTmp.exec();
}

SqlText monthListSql(const QDate& today) {
    // Compares with the text of the first day of today's month, so on that first day only that
    // day's notes are listed.
    return SqlText{QStringLiteral("select * from lib_notepad "),
                   QStringLiteral(" where np_date>='") + today.toString(QStringLiteral("yyyy-MM")) +
                       QStringLiteral("-01'"),
                   QStringLiteral("order by np_date DESC")};
}

SqlText findListSql(const QString& condition) {
    SqlText sql{QStringLiteral("select * from lib_notepad ")};
    if (!condition.isEmpty()) sql << QStringLiteral(" where (") + condition + QStringLiteral(")");
    sql << QStringLiteral("order by np_date DESC");
    return sql;
}

QVector<QueryField> notepadQueryFields() {
    // The all-empty last entry is the terminator that ends the list.
    return {
        {QStringLiteral("np_date"), QStringLiteral("记录时间"), QLatin1Char('D'), QString()},
        {QStringLiteral("np_operator"), QStringLiteral("记录员代码"), QLatin1Char('C'), QString()},
        {QStringLiteral("np_oprname"), QStringLiteral("记录员姓名"), QLatin1Char('C'), QString()},
        {QStringLiteral("np_text"), QStringLiteral("内容"), QLatin1Char('C'), QString()},
        {QString(), QString(), QChar(), QString()}};
}

bool comparesNoteTextExactly(const QString& condition) {
    // The builder's condition is matched as plain text, with one space before the operator.
    return condition.contains(QStringLiteral("np_text =")) ||
           condition.contains(QStringLiteral("np_text <>"));
}

QString noteTextToStore(const QString& typed) {
    QString text = typed;
    // "it's" becomes "it`s"; the change is made before saving, not on display.
    text.replace(QLatin1Char('\''), QLatin1Char('`'));
    return text;
}

bool mayChangeNote(const QString& writer, const QString& operatorCode) {
    // np_operator is char(6), so a stored "ab" comes back padded with spaces and is trimmed before
    // comparing; the login code is compared as it is.
    return writer.trimmed() == operatorCode || operatorCode == QLatin1String("system");
}

QDateTime noteDateTime(const QVariant& stored) {
    // A timestamp from the server is used as it is. Text is tried with seconds first, then as ISO
    // with milliseconds, and the result is invalid if neither fits.
    if (stored.typeId() == QMetaType::QDateTime) return stored.toDateTime();
    const QString text = stored.toString().trimmed();
    QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!moment.isValid()) moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    return moment;
}

TNotePad::TNotePad(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TNotePad>()), qrMain(new QSqlQueryModel(this)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    ScreenKeys::install(this, {});

    // While browsing the edit group is disabled; the note stays easy to read.
    QPalette readable = ui->memText->palette();
    // Copying the active text and base colours into the disabled group keeps the note's colours
    // when the edit group is disabled.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
        readable.setColor(QPalette::Disabled, role, readable.color(QPalette::Active, role));
    ui->memText->setPalette(readable);

    ui->DBGrid1->setModel(qrMain);
    ui->DBGrid1->setItemDelegate(new NoteDateDelegate(ui->DBGrid1));
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Moving in the grid shows the new current note through qrMainAfterScroll.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TNotePad::qrMainAfterScroll);

    // The list's navigator moves only: first, previous, next, last.
    auto* bar = new QHBoxLayout(ui->DBNavigator1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    struct Move {
        QString name, glyph, hint;
    };
    const QList<Move> moves{
        {QStringLiteral("nbFirst"), QStringLiteral("|◀"), QStringLiteral("移动到表的第一条记录")},
        {QStringLiteral("nbPrior"), QStringLiteral("◀"), QStringLiteral("移动到上一条记录")},
        {QStringLiteral("nbNext"), QStringLiteral("▶"), QStringLiteral("移动到下一条记录")},
        {QStringLiteral("nbLast"), QStringLiteral("▶|"), QStringLiteral("移动到表的最后一条记录")}};
    for (int i = 0; i < moves.size(); ++i) {
        auto* button = new QToolButton(ui->DBNavigator1);
        button->setObjectName(moves[i].name);
        button->setText(moves[i].glyph);
        button->setToolTip(moves[i].hint);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        bar->addWidget(button);
        // i picks the move: 0 first, 1 previous, 2 next, 3 last. moveTo ignores a row outside the
        // list, so previous on row 0 changes nothing.
        connect(button, &QToolButton::clicked, this, [this, i] {
            const int last = qrMain->rowCount() - 1;
            const int row = currentRow();
            moveTo(i == 0 ? 0 : i == 1 ? row - 1 : i == 2 ? row + 1 : last);
        });
    }

    connect(ui->btAdd, &QPushButton::clicked, this, &TNotePad::btAddClick);
    connect(ui->btModi, &QPushButton::clicked, this, &TNotePad::btModiClick);
    connect(ui->btOk, &QPushButton::clicked, this, &TNotePad::btOkClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &TNotePad::btCancelClick);
    connect(ui->btDelete, &QPushButton::clicked, this, &TNotePad::btDeleteClick);
    connect(ui->btFind, &QPushButton::clicked, this, &TNotePad::btFindClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QDialog::close);

    applyInputMethodRuleToAll(this);
    FormCreate();
}

TNotePad::~TNotePad() = default;

void TNotePad::FormCreate() {
    guard([this] {
        ensureNotepadTable();
        openList(monthListSql(Clock::today()));
    });
    // Called even if guard stopped the open, so the buttons and text match whatever is listed.
    qrMainAfterScroll();
}

// Runs a list statement and makes the note noteToShow current (the first
// when it is not listed). A refused statement leaves the list it had.
void TNotePad::openList(const SqlText& sql, int noteToShow) {
    const auto run = [this](const SqlText& statement) {
        // rewrite adapts the statement to the database dialect. Fetching until canFetchMore is
        // false makes rowCount the full count, which the last move and the navigator depend on.
        qrMain->setQuery(TLibDM::dialect().rewrite(statement.text()), TLibDM::LibDB());
        while (qrMain->canFetchMore()) qrMain->fetchMore();
    };
    run(sql);
    if (qrMain->lastError().isValid()) {
        const DbError refused = DbError::from(qrMain->lastError());
        // The previous accepted statement runs again so the grid shows that list, then the error
        // goes on to the caller's guard, with listSql_ unchanged.
        if (!listSql_.isEmpty()) run(listSql_);
        throw refused;
    }
    listSql_ = sql;
    const int dateColumn = qrMain->record().indexOf(QStringLiteral("np_date"));
    // Only np_date is visible; the other columns are read through currentValue.
    for (int c = 0; c < qrMain->columnCount(); ++c)
        ui->DBGrid1->setColumnHidden(c, c != dateColumn);
    qrMain->setHeaderData(dateColumn, Qt::Horizontal, QStringLiteral("记录日期时间"));
    int row = 0;
    const int keyColumn = qrMain->record().indexOf(QStringLiteral("np_no"));
    // With the default -1 the search is skipped and row 0 becomes current; a note that is not
    // listed also leaves row 0.
    for (int r = 0; noteToShow >= 0 && r < qrMain->rowCount(); ++r)
        if (qrMain->data(qrMain->index(r, keyColumn)).toInt() == noteToShow) row = r;
    // An empty list gets -1, which only updates the navigator.
    moveTo(qrMain->rowCount() > 0 ? row : -1);
    // Also called directly, since moveTo changes no current row when the list is empty.
    qrMainAfterScroll();
}

void TNotePad::moveTo(int row) {
    if (row < 0 || row >= qrMain->rowCount()) {
        updateNavigator();
        return;
    }
    const int column = qrMain->record().indexOf(QStringLiteral("np_date"));
    // Falls back to column 0 when np_date is missing, so the index stays valid.
    ui->DBGrid1->setCurrentIndex(qrMain->index(row, qMax(column, 0)));
    updateNavigator();
}

int TNotePad::currentRow() const {
    return ui->DBGrid1->currentIndex().row();
}

QVariant TNotePad::currentValue(const QString& column) const {
    const int row = currentRow();
    // An invalid QVariant when nothing is current, so conversions give 0 or empty text and isNull
    // is true.
    if (row < 0) return QVariant();
    return qrMain->record(row).value(column);
}

void TNotePad::updateNavigator() {
    const int row = currentRow();
    const int last = qrMain->rowCount() - 1;
    const bool editing = ui->grbEdit->isEnabled();
    // On row 0 of five, first and prior are off while next and last are on. With one row all four
    // are off, and while editing all are off.
    for (const QString& name : {QStringLiteral("nbFirst"), QStringLiteral("nbPrior")})
        ui->DBNavigator1->findChild<QToolButton*>(name)->setEnabled(!editing && row > 0);
    for (const QString& name : {QStringLiteral("nbNext"), QStringLiteral("nbLast")})
        ui->DBNavigator1->findChild<QToolButton*>(name)->setEnabled(!editing && row >= 0 &&
                                                                    row < last);
}

// Shows the current note and who may change it.
void TNotePad::qrMainAfterScroll() {
    updateNavigator();
    // While editing, the typed text is kept, so callers leave editing mode first when they want
    // the note shown.
    if (ui->grbEdit->isEnabled()) return;
    if (currentRow() < 0) {
        ui->btModi->setEnabled(false);
        ui->btDelete->setEnabled(false);
        ui->memText->clear();
        ui->lbUser->setText(kWriterCaption);
        return;
    }
    const QString writer = currentValue(QStringLiteral("np_operator")).toString();
    // Modify and delete follow mayChangeNote for the current login.
    const bool mayChange = mayChangeNote(writer, globals().login.code);
    ui->btModi->setEnabled(mayChange);
    ui->btDelete->setEnabled(mayChange);
    ui->memText->setPlainText(currentValue(QStringLiteral("np_text")).toString());
    ui->dtDate->setDateTime(noteDateTime(currentValue(QStringLiteral("np_date"))));
    ui->lbUser->setText(kWriterCaption + writer + QLatin1Char(':') +
                        currentValue(QStringLiteral("np_oprname")).toString());
}

void TNotePad::setEditing(bool editing) {
    ui->btAdd->setEnabled(!editing);
    ui->btFind->setEnabled(!editing);
    ui->btOk->setEnabled(editing);
    ui->btCancel->setEnabled(editing);
    ui->grbEdit->setEnabled(editing);
    ui->DBGrid1->setEnabled(!editing);
    // Leaving edit mode does not re-enable modify and delete; qrMainAfterScroll decides them, so
    // callers follow with it.
    if (editing) {
        ui->btModi->setEnabled(false);
        ui->btDelete->setEnabled(false);
    }
    updateNavigator();
}

void TNotePad::btAddClick() {
    setEditing(true);
    // Shows the time editing started; the stored time is taken again when OK is pressed.
    ui->dtDate->setDateTime(Clock::now());
    ui->memText->clear();
    ui->memText->setFocus();
    ui->lbUser->setText(kWriterCaption + globals().login.code + QLatin1Char(':') +
                        globals().login.name);
    // adding_ tells btOkClick to insert rather than update.
    adding_ = true;
}

void TNotePad::btModiClick() {
    if (currentRow() < 0) return;
    setEditing(true);
    ui->memText->setFocus();
    adding_ = false;
}

void TNotePad::btOkClick() {
    const QString text = noteTextToStore(ui->memText->toPlainText());
    // A refused statement keeps the note open for another try.
    const bool saved = guard([this, &text] {
        if (adding_) {
            execSql(
                SqlText{QStringLiteral("insert into lib_notepad ("),
                        QStringLiteral("       np_date,np_text,np_operator,np_oprname) values ("),
                        sqlQuote(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) +
                            QLatin1Char(','),
                        sqlQuote(text) + QLatin1Char(','),
                        sqlQuote(globals().login.code) + QLatin1Char(','),
                        sqlQuote(globals().login.name) + QLatin1Char(')')});
            // Edit mode ends before the list is read again; otherwise qrMainAfterScroll would
            // return early and keep the typed text instead of showing the saved note.
            setEditing(false);
            openList(monthListSql(Clock::today()));
        } else {
            const int note = currentValue(QStringLiteral("np_no")).toInt();
            execSql(SqlText{QStringLiteral("update lib_notepad set "),
                            QStringLiteral("np_text=") + sqlQuote(text),
                            QStringLiteral("where np_no=") + QString::number(note)});
            setEditing(false);
            // The edited note stays current if it is in this month's list; otherwise the first row
            // becomes current.
            openList(monthListSql(Clock::today()), note);
        }
    });
    // If the statement failed, the group is still enabled and the note stays open. If only the
    // reread failed, editing has already ended and the screen shows the list that openList
    // restored.
    if (!saved && ui->grbEdit->isEnabled()) return;
    setEditing(false);
    qrMainAfterScroll();
}

void TNotePad::btCancelClick() {
    setEditing(false);
    qrMainAfterScroll();
}

// Takes effect at once, without a question.
void TNotePad::btDeleteClick() {
    const QVariant note = currentValue(QStringLiteral("np_no"));
    // Null when no row is current.
    if (note.isNull()) return;
    guard([this, &note] {
        execSql(SqlText{QStringLiteral("delete from lib_notepad "),
                        QStringLiteral("where np_no=") + QString::number(note.toInt())});
        // Rerunning listSql_ keeps the shown list, so a search result stays a search result after
        // a delete.
        openList(listSql_);
    });
}

void TNotePad::btFindClick() {
    // The search dialog reads its fields from the globals, so they are set before it opens.
    globals().queryFields = notepadQueryFields();
    {
        TSearch dialog(this);
        // The dialog's block ends before the hand-over is read.
        Modal::show(dialog);
    }
    const QString condition = HandOver::queryCondition(globals().handOver);
    // Cleared so that the next reader does not take this condition again.
    globals().handOver.clear();
    if (comparesNoteTextExactly(condition)) {
        Messages::info(QStringLiteral("提示信息"), QStringLiteral("“内容”只能选“包含”操作"));
        return;
    }
    // An empty condition lists every note.
    guard([this, &condition] { openList(findListSql(condition)); });
}
