/*
 * A modal screen for cataloguing audiovisual items: a list of items read in stretches by
 * ItemListModel, a record panel with the current item's fields, and a grid of that item's
 * programmes. A change of the list's current row reaches FillAllValue, which reads the item and
 * its programmes into the panel and grid. applyMode switches the controls between browsing,
 * adding, modifying and copying. save checks the typed record, adds it or writes it over the shown
 * item, then reloads the list around the saved code. The shared hand-over text in globals()
 * carries values to and from the search, programme-list and report screens; it is set just before
 * each of these is opened and cleared afterwards.
 */
#include "catalogue/mediaman.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <algorithm>

#include "catalogue/itemlistmodel.h"
#include "catalogue/listexport.h"
#include "catalogue/mediajiemu.h"
#include "catalogue/search.h"
#include "catalogue/z3950search.h"
#include "core/clock.h"
#include "core/dberror.h"
#include "core/flash.h"
#include "core/gbk.h"
#include "core/globals.h"
#include "core/guard.h"
#include "core/handover.h"
#include "core/inputmethod.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/modal.h"
#include "core/scancodes.h"
#include "data/libdm.h"
#include "data/mediarecordtype.h"
#include "data/query.h"
#include "data/reconnect.h"
#include "items/itemstore.h"
#include "items/programmes.h"
#include "ui_mediaman.h"
#include "widgets/gbklimit.h"
#include "widgets/scaninput.h"
#include "widgets/screenkeys.h"
#include "widgets/uppercasevalidator.h"

namespace {

// Title of the prompt and question boxes this screen raises.
const QString kPrompt = QStringLiteral("提示信息");

// Focus that moves because the window was activated or a popup opened or closed is not the
// operator entering or leaving a field, so the filter ignores it; the entry texts and duplicate
// checks then react only to real moves between fields.
bool isWindowFocusChange(const QEvent* event) {
    // The cast holds only for FocusIn and FocusOut events, the only ones this is called for.
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

// Builds widgets, models, validators and connections first; FormCreate then reads the hand-over
// text and loads the data.
TMediaMan::TMediaMan(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TMediaMan>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(704, 472);

    qrMain_ = new ItemListModel(this);
    qrJieMu_ = new QSqlQueryModel(this);
    ui->dbgList->setModel(qrMain_);
    ui->DBGrid1->setModel(qrJieMu_);
    for (QTableView* grid : {ui->dbgList, ui->DBGrid1}) {
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setDefaultSectionSize(20);
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    }

    // The panel is disabled while browsing; its values must still read well.
    QPalette panel = ui->gpbView->palette();
    for (const auto role : {QPalette::Text, QPalette::ButtonText})
        panel.setColor(QPalette::Disabled, role, QColor(56, 56, 56));
    panel.setColor(QPalette::Disabled, QPalette::WindowText, QColor(96, 96, 96));
    ui->gpbView->setPalette(panel);

    // The export takes a function rather than a value, so it uses the list's condition as it
    // stands at export time, not as it was at construction.
    addListExport(ui->dbgList, [this] { return condition_; });

    // Item code and call number are forced to upper case. Count and price admit only digits and
    // dots, running time only digits; whether a value is a proper number is judged at save by
    // checkItemFields.
    ui->bm_bookid->setValidator(new UpperCaseValidator(ui->bm_bookid));
    ui->bm_bookno->setValidator(new UpperCaseValidator(ui->bm_bookno));
    const QRegularExpression decimal(QStringLiteral("[0-9.]*"));
    ui->bm_number->setValidator(new QRegularExpressionValidator(decimal, ui->bm_number));
    ui->bm_price->setValidator(new QRegularExpressionValidator(decimal, ui->bm_price));
    ui->bm_long->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->bm_long));

    connect(ui->btAdd, &QPushButton::clicked, this, &TMediaMan::btAddClick);
    connect(ui->btModi, &QPushButton::clicked, this, &TMediaMan::btModiClick);
    connect(ui->btCopy, &QPushButton::clicked, this, &TMediaMan::btCopyClick);
    connect(ui->btOk, &QPushButton::clicked, this, &TMediaMan::btOkClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &TMediaMan::btCancelClick);
    connect(ui->btDelete, &QPushButton::clicked, this, &TMediaMan::btDeleteClick);
    connect(ui->btExit, &QPushButton::clicked, this, &TMediaMan::btExitClick);
    connect(ui->btAll, &QPushButton::clicked, this, &TMediaMan::btAllClick);
    connect(ui->btSearch, &QPushButton::clicked, this, &TMediaMan::btSearchClick);
    connect(ui->btFastSelect, &QPushButton::clicked, this, &TMediaMan::btFastSelectClick);
    connect(ui->btFirst, &QPushButton::clicked, this, &TMediaMan::btFirstClick);
    connect(ui->btPre, &QPushButton::clicked, this, &TMediaMan::btPreClick);
    connect(ui->btNext, &QPushButton::clicked, this, &TMediaMan::btNextClick);
    connect(ui->btLast, &QPushButton::clicked, this, &TMediaMan::btLastClick);
    connect(ui->btManList, &QPushButton::clicked, this, &TMediaMan::btManListClick);
    connect(ui->btPrintQD, &QPushButton::clicked, this, &TMediaMan::btPrintQDClick);
    connect(ui->btPrintSB, &QPushButton::clicked, this, &TMediaMan::btPrintSBClick);
    connect(ui->btFileSB, &QPushButton::clicked, this, &TMediaMan::btFileSBClick);
    // The online-search button is made here, not in the form, and placed at fixed coordinates in
    // the fixed-size dialog. It has to exist before FormCreate, which sets its visibility.
    btZ3950_ = new QPushButton(QStringLiteral("联机检索(F9)"), this);
    btZ3950_->setObjectName(QStringLiteral("btZ3950"));
    btZ3950_->setToolTip(QStringLiteral("从Z39.50服务器检索书目记录，填入空着的字段，快捷键F9"));
    btZ3950_->setGeometry(524, 32, 94, 22);
    connect(btZ3950_, &QPushButton::clicked, this, &TMediaMan::btZ3950Click);
    for (QRadioButton* rb : {ui->rbBar, ui->rbName, ui->rbTitle})
        connect(rb, &QRadioButton::clicked, this, &TMediaMan::rbClick);
    connect(ui->ckbMore, &QCheckBox::clicked, this, &TMediaMan::ckbMoreClick);
    // The selection model exists only once setModel has been called above, so this connection must
    // come after it.
    connect(ui->dbgList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { qrMainAfterScroll(current.row()); });
    // Reaching the top of the rows held reads the rows before them; it waits
    // for the view to settle, since a reload passes through the top too.
    connect(ui->dbgList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == ui->dbgList->verticalScrollBar()->minimum()) readEarlierRowsLater();
    });

    // The duplicate checks and the fast search box follow the focus; the
    // grid's keys for the list's ends are watched too.
    for (QWidget* field : {static_cast<QWidget*>(ui->bm_bookid), static_cast<QWidget*>(ui->bm_name),
                           static_cast<QWidget*>(ui->bm_jiezhi), static_cast<QWidget*>(ui->edInput),
                           static_cast<QWidget*>(ui->dbgList)})
        field->installEventFilter(this);
    // The scanner reader watches the fast-search box; edInputReturn asks it whether the Enter
    // ended a scan.
    scanInput_ = new ScanInput(ui->edInput);
    ScreenKeys::install(this, keyTable());

    // FormCreate needs every widget and btZ3950_ in place, because it shows or hides them and
    // loads the first item into the panel.
    FormCreate();
    applyInputMethodRuleToAll(this);
    // The fast-search box takes as much as the widest column it searches.
    ui->edInput->setMaxLength(80);
    applyGbkLimits(this);
}

TMediaMan::~TMediaMan() = default;

// The view-only flag must be read from the hand-over text before that text is replaced by the
// splash message below. Otherwise the screen opens for editing even when the opener asked for
// browsing only.
void TMediaMan::FormCreate() {
    newCode_ = 0;
    ui->btCopy->show();
    readOnly_ = false;
    adding_ = false;
    setWindowTitle(QStringLiteral("影音资料管理"));
    if (HandOver::catalogueViewOnly(globals().handOver)) {
        readOnly_ = true;
        ui->btCopy->hide();
        setWindowTitle(QStringLiteral("影音资料查询"));
    }
    // The splash message is put into the hand-over text just before the splash is created, and
    // cleared once it is shown.
    globals().handOver = QStringLiteral("系统正在初始化，请稍候...");
    auto splash = std::make_unique<TFlash>();
    splash->showNow();
    globals().handOver.clear();

    // Editing buttons and the online search show only when editing is allowed; the three print
    // buttons show only when browsing.
    const bool editing = !readOnly_;
    for (QWidget* w : {static_cast<QWidget*>(ui->btOk), static_cast<QWidget*>(ui->btCancel),
                       static_cast<QWidget*>(ui->btAdd), static_cast<QWidget*>(ui->btModi),
                       static_cast<QWidget*>(ui->btDelete)})
        w->setVisible(editing);
    for (QWidget* w : {ui->btPrintQD, ui->btPrintSB, ui->btFileSB}) w->setVisible(!editing);
    if (readOnly_) ui->btManList->setText(QStringLiteral("浏览节目列表(F7)"));
    btZ3950_->setVisible(editing);
    ui->lbMess->hide();

    // Each step runs under its own guard, so a failure reading the media types still lets the list
    // load. applyMode then sets the controls whether or not the steps succeeded.
    guard([this] { fillMediaTypes(); });
    guard([this] { reloadList(ListReload::Creation); });
    applyMode(EditMode::Browse);

    // The splash stays up until loading is done, and the hand-over text is empty once the screen
    // is ready.
    splash.reset();
    globals().handOver.clear();
}

// Replaces the type entries and leaves none chosen, with the kNoMediaType text in the box. This is
// the same state FillAllValue gives an empty record.
void TMediaMan::fillMediaTypes() {
    const QStringList entries = readMediaTypeEntries();
    ui->bm_jiezhi->clear();
    ui->bm_jiezhi->addItems(entries);
    ui->bm_jiezhi->setCurrentIndex(-1);
    ui->bm_jiezhi->setEditText(QString::fromUtf8(kNoMediaType));
}

// Gives -1 both for an empty list and for no current index; every caller tests for a negative row
// before using it.
int TMediaMan::currentRow() const {
    if (qrMain_->isEmpty()) return -1;
    const QModelIndex current = ui->dbgList->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The record panel always shows the list's current item.
void TMediaMan::qrMainAfterScroll(int row) {
    // Column 0 holds the item code. A negative row or a null code clears the panel instead of
    // reading an item.
    guard([this, row] {
        const QVariant code = row < 0 ? QVariant() : qrMain_->data(qrMain_->index(row, 0));
        FillAllValue(code.isNull() ? QString() : QString::number(code.toLongLong()));
    });
    // Reaching row 0 by keys or buttons need not move the scroll bar, so earlier rows are asked
    // for here as well.
    if (row == 0) readEarlierRowsLater();
}

// Does nothing once the rows held start the list. Otherwise readEarlierRows is queued, so it runs
// after the current event and any reload in progress has finished.
void TMediaMan::readEarlierRowsLater() {
    if (qrMain_->startsList()) return;
    QMetaObject::invokeMethod(
        this, [this] { readEarlierRows(); }, Qt::QueuedConnection);
}

// Keeps the rows in sight where they were when rows are added above them.
void TMediaMan::readEarlierRows() {
    const QScrollBar* bar = ui->dbgList->verticalScrollBar();
    // By the time the queued call runs, the view may have moved away from the top, so the test is
    // made again here.
    const bool atTop = bar->value() == bar->minimum() || currentRow() == 0;
    if (qrMain_->startsList() || !atTop) return;
    // rowAt(0) is -1 when no row lies at the top edge, hence the clamp to 0.
    const int top = qMax(ui->dbgList->rowAt(0), 0);
    guard([this, top] {
        // readBack returns how many rows it put above the old ones, so the old top row now sits at
        // top + added. For example, top 0 with 50 rows read scrolls row 50 to the top, and the
        // same item stays in sight. Column 1 is used because column 0 is hidden.
        const int added = qrMain_->readBack();
        ui->dbgList->doItemsLayout();
        ui->dbgList->scrollTo(qrMain_->index(top + added, 1), QAbstractItemView::PositionAtTop);
    });
}

// An empty code resets the panel to a new record's defaults: count 0, price 0.00, running time 0,
// the logged-in cataloguer and the current time. It also forgets the shown item and empties the
// programme grid. Any other code reads the item, fills the fields and the type, keeps its state
// and code, then loads its programmes, throwing DbError if they cannot be read.
void TMediaMan::FillAllValue(const QString& codeText) {
    QLineEdit* const texts[] = {ui->bm_bookid,  ui->bm_name,  ui->bm_bookno,  ui->bm_author,
                                ui->bm_publish, ui->bm_pdate, ui->bm_subject, ui->bm_link};
    if (codeText.isEmpty()) {
        ui->bm_jiezhi->setCurrentIndex(-1);
        ui->bm_jiezhi->setEditText(QString::fromUtf8(kNoMediaType));
        for (QLineEdit* edit : texts) edit->clear();
        ui->bm_summaary->clear();
        ui->bm_number->setText(QStringLiteral("0"));
        ui->bm_price->setText(QStringLiteral("0.00"));
        ui->bm_long->setText(QStringLiteral("0"));
        ui->ls_optusr->setText(cataloguerText(globals().login));
        ui->ls_optdate->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        displayedCode_.clear();
        shownState_.clear();
        qrJieMu_->clear();
        return;
    }
    const StoredItem item = readItem(codeText);
    const MediaRecord& shown = item.shown;
    const QString* const values[] = {&shown.bookid,  &shown.name,  &shown.bookno,  &shown.author,
                                     &shown.publish, &shown.pdate, &shown.subject, &shown.link};
    // The texts and values arrays list the same eight fields in the same order.
    for (int i = 0; i < 8; ++i) texts[i]->setText(*values[i]);
    ui->bm_summaary->setPlainText(shown.summary);
    ui->bm_number->setText(shown.number);
    ui->bm_price->setText(shown.price);
    ui->bm_long->setText(shown.runningTime);
    QStringList entries;
    for (int i = 0; i < ui->bm_jiezhi->count(); ++i) entries << ui->bm_jiezhi->itemText(i);
    const int entry = mediaTypeIndex(entries, item.typeCode);
    // An item whose type is gone shows no type, never the previous item's.
    ui->bm_jiezhi->setCurrentIndex(entry);
    if (entry < 0) ui->bm_jiezhi->setEditText(QString());
    ui->ls_optusr->setText(item.cataloguer);
    ui->ls_optdate->setText(item.catalogued);
    // The state read with the item is what writeOver passes to updateItem, to tell whether another
    // workstation changed the item since it was shown.
    shownState_ = item.state;
    displayedCode_ = item.code;

    // An item read back without a code gets no programme query.
    if (displayedCode_.isEmpty()) {
        qrJieMu_->clear();
        return;
    }
    // The programme SQL goes through the database dialect's rewrite before it is sent.
    const QString programmes = TLibDM::dialect().rewrite(programmesSql(displayedCode_).text());
    // The send step reruns setQuery and reports whether the query became active. sendReconnecting
    // gets this step and a way to read its last error.
    const auto send = [&] {
        qrJieMu_->setQuery(programmes, TLibDM::LibDB());
        return qrJieMu_->query().isActive();
    };
    if (!sendReconnecting(send, [this] { return qrJieMu_->lastError(); })) {
        // The error is taken before clear(), which resets the model's last error.
        const DbError refused = DbError::from(qrJieMu_->lastError());
        qrJieMu_->clear();
        throw refused;
    }
    qrJieMu_->setHeaderData(0, Qt::Horizontal, QStringLiteral("标题"));
    qrJieMu_->setHeaderData(1, Qt::Horizontal, QStringLiteral("片长(分钟)"));
    ui->DBGrid1->setColumnWidth(0, 383);
    ui->DBGrid1->setColumnWidth(1, 66);
}

// planListReload turns the cause and the given text into the filter to read and the condition to
// remember, and the remembered condition feeds the list export and reports. After a save,
// reloadAround places the stretch around the saved code and returns its row; a negative row is
// treated as 0. Other causes start at row 0. If the reload throws, the controls and an empty panel
// are set before the error is passed on, so the panel never keeps an item from the failed list.
void TMediaMan::reloadList(ListReload cause, const QString& given, int savedCode) {
    const ListPlan plan = planListReload(cause, condition_, given, savedCode);
    condition_ = plan.remembered;
    int row = 0;
    try {
        if (cause == ListReload::Save)
            row = qrMain_->reloadAround(plan.filter, savedCode);
        else
            qrMain_->reload(plan.filter);
    } catch (const DbError&) {
        afterListReload();
        FillAllValue(QString());
        throw;
    }
    afterListReload();
    moveTo(qMax(row, 0));
}

// Column 0 holds the item code and stays hidden. Every reload ends in browsing.
void TMediaMan::afterListReload() {
    ui->dbgList->setColumnHidden(0, true);
    ui->dbgList->setColumnWidth(1, 155);
    applyMode(EditMode::Browse);
}

// With no rows there is nothing to select, so the panel is cleared directly.
void TMediaMan::moveTo(int row) {
    if (qrMain_->isEmpty()) {
        guard([this] { FillAllValue(QString()); });
        return;
    }
    // Rows just read are laid out first, so that the view can scroll the
    // current row into sight.
    ui->dbgList->doItemsLayout();
    // Column 1 is the first visible column. Selecting the row reaches the panel through the
    // currentRowChanged connection.
    ui->dbgList->setCurrentIndex(qrMain_->index(row, 1));
}

// modeControls decides from the mode, read-only flag and emptiness which controls are usable. The
// panel is never enabled in read-only use. adding_ follows the mode here, so callers that need
// another value set it after this call.
void TMediaMan::applyMode(EditMode mode) {
    const ModeControls c = modeControls(mode, readOnly_, qrMain_->isEmpty());
    // Disabling the panel moves the focus out of it; that is no operator's move.
    QScopedValueRollback<bool> quiet(switching_, true);
    mode_ = mode;
    ui->gpbView->setEnabled(c.panelEnabled && !readOnly_);
    ui->btOk->setEnabled(c.saveEnabled);
    ui->btCancel->setEnabled(c.saveEnabled);
    ui->btAdd->setEnabled(c.addEnabled);
    ui->btModi->setEnabled(c.changeEnabled);
    ui->btDelete->setEnabled(c.changeEnabled);
    for (QWidget* w : {static_cast<QWidget*>(ui->dbgList), static_cast<QWidget*>(ui->btFirst),
                       static_cast<QWidget*>(ui->btPre), static_cast<QWidget*>(ui->btNext),
                       static_cast<QWidget*>(ui->btLast), static_cast<QWidget*>(ui->btSearch),
                       static_cast<QWidget*>(ui->btAll), static_cast<QWidget*>(ui->grbFast)})
        w->setEnabled(c.listEnabled);
    ui->btCopy->setVisible(c.copyShown);
    ui->btManList->setEnabled(c.programmesEnabled);
    ui->grbEditSign->setVisible(c.editSignShown);
    adding_ = c.adding;
}

// The values follow MediaRecord's order. The type is the combo box's current text, which may still
// be a typed code unless pickTypedMediaType ran first.
MediaRecord TMediaMan::typedRecord() const {
    return {ui->bm_bookid->text(),         ui->bm_name->text(),    ui->bm_bookno->text(),
            ui->bm_jiezhi->currentText(),  ui->bm_author->text(),  ui->bm_publish->text(),
            ui->bm_pdate->text(),          ui->bm_number->text(),  ui->bm_price->text(),
            ui->bm_long->text(),           ui->bm_subject->text(), ui->bm_link->text(),
            ui->bm_summaary->toPlainText()};
}

void TMediaMan::btAddClick() {
    guard([this] { startAdd(); });
}

// The mode comes first, so the panel is enabled before it is cleared and focused. The empty entry
// text makes the item-code duplicate check compare against nothing.
void TMediaMan::startAdd() {
    applyMode(EditMode::Add);
    FillAllValue(QString());
    bookidOnEntry_.clear();
    focusWithTextSelected(ui->bm_bookid);
}

void TMediaMan::btModiClick() {
    startModify();
}

// The entry texts of both fields come from the item being modified.
void TMediaMan::startModify() {
    applyMode(EditMode::Modify);
    ui->bm_name->setFocus();
    nameOnEntry_ = ui->bm_name->text().trimmed();
    adding_ = false;
    focusWithTextSelected(ui->bm_bookid);
    bookidOnEntry_ = ui->bm_bookid->text().trimmed();
}

// Starts as a modify, so the shown values stay in the fields. Copy mode with adding_ true then
// makes save add them as a new item; the controls remain those applyMode set for Modify.
void TMediaMan::btCopyClick() {
    startModify();
    focusWithTextSelected(ui->bm_bookid);
    mode_ = EditMode::Copy;
    adding_ = true;
}

void TMediaMan::btCancelClick() {
    guard([this] { cancelEdit(); });
}

// Drops any programmes waiting from an online search and refills the panel from the list's current
// row, discarding what was typed.
void TMediaMan::cancelEdit() {
    copiedProgrammes_.clear();
    applyMode(EditMode::Browse);
    ui->lbMess->hide();
    const int row = currentRow();
    const QVariant code = row < 0 ? QVariant() : qrMain_->data(qrMain_->index(row, 0));
    FillAllValue(code.isNull() ? QString() : QString::number(code.toLongLong()));
    adding_ = false;
}

void TMediaMan::btOkClick() {
    guard([this] { save(); });
}

void TMediaMan::save() {
    // A typed type code is turned into its entry before the record is read, so the checks see the
    // full entry text.
    pickTypedMediaType();
    const MediaRecord typed = typedRecord();
    const QVector<FieldFailure> failures = checkItemFields(typed);
    const auto fails = [&](ItemField field) {
        return std::any_of(failures.begin(), failures.end(),
                           [field](const FieldFailure& f) { return f.field == field; });
    };
    // A missing title is reported on its own, before the count warning below.
    if (!failures.isEmpty() && failures.first().kind == FailureKind::Missing &&
        failures.first().field == ItemField::Name) {
        reportFailure(failures.first());
        return;
    }
    // The count warning is advice only; saving goes on after it when nothing else fails.
    if (!fails(ItemField::Number) && countLooksMistyped(typed))
        Messages::info(kPrompt, QStringLiteral("您输入的数量为[") + ui->bm_number->text() +
                                    QStringLiteral("]，请检查校对。"));
    // Every value is checked before the edit is left, so a refused value
    // keeps the edit open and sends nothing.
    if (!failures.isEmpty()) {
        reportFailure(failures.first());
        return;
    }
    if (const auto unknownType = checkItemType(typed)) {
        reportFailure(*unknownType);
        return;
    }
    const MediaValues values = mediaValues(typed);
    // Mode and adding_ are captured before applyMode(Browse) below resets them; resumeEdit puts
    // both back.
    const EditMode editing = mode_;
    const bool adding = adding_;
    const int row = currentRow();
    // The code of the current row is the item written over. It is 0 when no row is current.
    const int currentCode = row < 0 ? 0 : qrMain_->code(row);

    applyMode(EditMode::Browse);
    ui->lbMess->hide();
    // A save that does not reach the database returns to the edit with the
    // typed values, so they can never be written over another item later.
    const auto resumeEdit = [this, editing, adding] {
        applyMode(editing);
        adding_ = adding;
    };

    // key is the code the list is reloaded around: the current item for a write, or the new code
    // after an add.
    int key = currentCode;
    try {
        if (adding) {
            const auto code = addAskingWhileCounterHeld(values);
            // No code means the operator gave up while the item counter was held.
            if (!code) {
                resumeEdit();
                return;
            }
            newCode_ = *code;
            key = newCode_;
        } else {
            switch (writeOver(values, currentCode)) {
                case Saved::Written:
                    break;
                case Saved::DeletedMeanwhile:
                    // The typed values stay; saving again stores them as a new item.
                    resumeEdit();
                    mode_ = EditMode::Copy;
                    adding_ = true;
                    Messages::info(kPrompt,
                                   QStringLiteral("该记录已被其他工作站删除。您输入的内容"
                                                  "仍在编辑中，再按“保存”将作为新记录保存。"));
                    return;
                // Dropped means the operator kept the other workstation's change, so the panel is
                // refilled from the database.
                case Saved::Dropped:
                    cancelEdit();
                    return;
            }
        }
    } catch (const DbError& e) {
        resumeEdit();
        qCWarning(lcDb).noquote() << "save refused:" << e.text();
        Messages::showError(editKeptText(e));
        return;
    }
    // Programmes from an online search are stored only once the item itself is saved, under its
    // code.
    adding_ = false;
    storeCopiedProgrammes(key);
    try {
        reloadList(ListReload::Save, QString(), key);
    } catch (const DbError& e) {
        // Stored: saying only that something failed would invite a second,
        // duplicate save.
        qCWarning(lcDb).noquote() << "saved, list not read again:" << e.text();
        Messages::showError(savedButNotListedText(e));
    }
}

// While browsing, an add is started first, so the search result fills a blank record. In Modify or
// Copy it fills only the empty fields of the shown item. The search starts from the trimmed item
// code, title and author.
void TMediaMan::btZ3950Click() {
    if (readOnly_) return;
    if (!ui->gpbView->isEnabled()) btAddClick();
    TZ3950Search search(Z3950Query{ui->bm_bookid->text().trimmed(), ui->bm_name->text().trimmed(),
                                   ui->bm_author->text().trimmed()},
                        this);
    if (Modal::show(search) != QDialog::Accepted) return;
    fillFromRecord(search.chosen().reading);
}

// The record goes into the fields the operator left empty (a count, price
// or running time of 0 counts as empty); what was typed stays. The edit
// stays open for review and Save.
void TMediaMan::fillFromRecord(const MarcReading& reading) {
    const MarcItem& item = reading.item;
    // Cut on a whole character to the column's width, as typing would be.
    const auto fill = [](QLineEdit* edit, const QString& value, bool empty, int width = 0) {
        if (empty && !value.isEmpty())
            edit->setText(width > 0 ? Gbk::fit(value, width).kept : value);
    };
    const auto blank = [](QLineEdit* edit) { return edit->text().trimmed().isEmpty(); };
    const auto zero = [](QLineEdit* edit) { return edit->text().trimmed().toDouble() == 0; };
    fill(ui->bm_bookid, item.bookid.toUpper(), blank(ui->bm_bookid), 22);
    fill(ui->bm_name, item.name, blank(ui->bm_name), 80);
    fill(ui->bm_bookno, item.bookno.toUpper(), blank(ui->bm_bookno), 20);
    fill(ui->bm_author, item.author, blank(ui->bm_author), 60);
    fill(ui->bm_publish, item.publish, blank(ui->bm_publish), 40);
    fill(ui->bm_pdate, item.pdate, blank(ui->bm_pdate), 30);
    fill(ui->bm_number, item.number, zero(ui->bm_number));
    // The price is written with two decimals: "12.5" becomes "12.50", and a price that is no
    // number becomes "0.00".
    if (zero(ui->bm_price) && !item.price.isEmpty())
        ui->bm_price->setText(QString::number(item.price.toDouble(), 'f', 2));
    fill(ui->bm_long, item.runningTime, zero(ui->bm_long));
    fill(ui->bm_subject, item.subject, blank(ui->bm_subject), 80);
    fill(ui->bm_link, item.link, blank(ui->bm_link), 128);
    if (ui->bm_summaary->toPlainText().trimmed().isEmpty() && !item.summary.isEmpty())
        ui->bm_summaary->setPlainText(item.summary);
    // Entries are read as a code and a name around a colon. A type is chosen only when the current
    // text holds no colon. An exact name match wins over a record-type match, and with neither
    // match the box is left as it is.
    if (!ui->bm_jiezhi->currentText().contains(QLatin1Char(':'))) {
        // The type the record names, else the first of its record type.
        int index = -1;
        for (int i = 0; i < ui->bm_jiezhi->count() && index < 0; ++i)
            if (!item.mediaType.isEmpty() &&
                ui->bm_jiezhi->itemText(i).section(QLatin1Char(':'), 1) == item.mediaType)
                index = i;
        for (int i = 0; i < ui->bm_jiezhi->count() && index < 0; ++i)
            if (MediaRecordType::byName(ui->bm_jiezhi->itemText(i).section(QLatin1Char(':'), 1)) ==
                item.recordType)
                index = i;
        if (index >= 0) ui->bm_jiezhi->setCurrentIndex(index);
    }
    // Programmes from an earlier search are dropped. The new ones are kept only if the operator
    // agrees, and are stored by storeCopiedProgrammes after a successful save.
    copiedProgrammes_.clear();
    if (!item.programmes.isEmpty() &&
        Messages::question(kPrompt,
                           QStringLiteral("这条记录有%1个节目，是否在保存时一并加入节目列表？")
                               .arg(item.programmes.size())))
        copiedProgrammes_ = item.programmes;
    focusWithTextSelected(ui->bm_name);
}

void TMediaMan::storeCopiedProgrammes(int code) {
    // The list is taken out of the member at once, so the programmes are stored at most once, even
    // if storing fails partway.
    const QList<MarcItem::Programme> programmes = std::exchange(copiedProgrammes_, {});
    int order = 0;
    // A single guard covers the loop, so a failure stops the programmes still to come.
    guard([&] {
        for (const MarcItem::Programme& p : programmes) {
            // Titles and links are cut to 80 at a whole character. An empty title is skipped
            // without using an order number, so titles "A", "" and "B" are stored as 1 and 2.
            const QString title = Gbk::fit(p.title, 80).kept;
            if (title.isEmpty()) continue;
            Programmes::add(QString::number(code), {title, p.runningTime, QString::number(++order),
                                                    Gbk::fit(p.link, 80).kept, QString()});
        }
    });
}

// A value that is no number of its kind is shown as an error, as any refused
// input; a missing or unknown value is pointed out at its field.
void TMediaMan::reportFailure(const FieldFailure& failure) {
    if (failure.kind == FailureKind::Malformed) {
        Messages::showError(failure.reason);
        return;
    }
    Messages::info(kPrompt, failure.reason);
    // When the field has no control, only the message is shown.
    if (QWidget* field = fieldControl(failure.field)) focusWithTextSelected(field);
}

QWidget* TMediaMan::fieldControl(ItemField field) const {
    switch (field) {
        case ItemField::Bookid:
            return ui->bm_bookid;
        case ItemField::Name:
            return ui->bm_name;
        case ItemField::Bookno:
            return ui->bm_bookno;
        case ItemField::Type:
            return ui->bm_jiezhi;
        case ItemField::Author:
            return ui->bm_author;
        case ItemField::Publish:
            return ui->bm_publish;
        case ItemField::Pdate:
            return ui->bm_pdate;
        case ItemField::Number:
            return ui->bm_number;
        case ItemField::Price:
            return ui->bm_price;
        case ItemField::RunningTime:
            return ui->bm_long;
        case ItemField::Subject:
            return ui->bm_subject;
        case ItemField::Link:
            return ui->bm_link;
        case ItemField::Summary:
            return ui->bm_summaary;
    }
    return nullptr;
}

// Takes the next item code and stores the item under it. While the counter
// is held elsewhere the operator is asked to retry; OK tries again as often
// as pressed, Cancel gives up and returns nothing. Any other failure (server
// gone, no right) throws DbError with the server's words.
std::optional<int> TMediaMan::addAskingWhileCounterHeld(const MediaValues& values) {
    while (true) {
        try {
            // The item is stored with today's date and the login as its cataloguer. Only
            // CounterLockedError is caught here; any DbError reaches save.
            return addItem(values, Clock::today(), globals().login);
        } catch (const CounterLockedError&) {
            const auto answer = Messages::ask(
                {QStringLiteral("信息提示"), QString::fromUtf8(kCounterLocked),
                 QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok});
            if (answer != QMessageBox::Ok) return std::nullopt;
        }
    }
}

// Writes the panel over the item unless another workstation deleted it since
// it was shown, or changed it and the operator chooses to keep that change.
TMediaMan::Saved TMediaMan::writeOver(const MediaValues& values, int code) {
    // updateItem compares the item with the state kept when it was shown.
    switch (updateItem(values, code, shownState_)) {
        case ItemUpdate::Written:
            return Saved::Written;
        case ItemUpdate::DeletedMeanwhile:
            return Saved::DeletedMeanwhile;
        case ItemUpdate::ChangedMeanwhile:
            break;
    }
    // No row stays held while the operator decides.
    if (!Messages::question(kPrompt, QStringLiteral("此记录在您修改期间已被其他工作站修改。\n"
                                                    "选“是”用您的修改覆盖它；选“否”放弃您的修改，"
                                                    "显示其他工作站修改后的内容。")))
        return Saved::Dropped;
    // overwriteItem writes without the state check. Any result but Written is treated as a
    // deletion, so save offers the typed values as a new item.
    return overwriteItem(values, code) == ItemUpdate::Written ? Saved::Written
                                                              : Saved::DeletedMeanwhile;
}

void TMediaMan::btDeleteClick() {
    guard([this] { removeCurrent(); });
}

// Nothing happens without a current row or when the operator declines. After deleting, the list is
// reloaded for the Delete cause.
void TMediaMan::removeCurrent() {
    const int row = currentRow();
    if (row < 0) return;
    if (!Messages::question(
            kPrompt, QStringLiteral("您确定要删除此记录吗？将删除所有此资料的节目列表数据！")))
        return;
    deleteItem(qrMain_->code(row));
    reloadList(ListReload::Delete);
}

void TMediaMan::btExitClick() {
    close();
}

void TMediaMan::btAllClick() {
    globals().handOver.clear();
    guard([this] { reloadList(ListReload::AllItems); });
}

// The search screen gets its query fields through globals(). The hand-over text is emptied first,
// so after the screen closes it holds only what that screen wrote. The dialog sits in its own
// scope and is gone before the list is reloaded.
void TMediaMan::btSearchClick() {
    globals().queryFields = SearchCondition::catalogueQueryFields();
    globals().handOver.clear();
    {
        TSearch dialog(this);
        Modal::show(dialog);
    }
    const QString condition = HandOver::queryCondition(globals().handOver);
    guard([this, &condition] { reloadList(ListReload::QueryBuilder, condition); });
    globals().handOver.clear();
}

// The name button searches titles, the title button programme titles; otherwise the call number is
// searched.
FastField TMediaMan::fastField() const {
    if (ui->rbName->isChecked()) return FastField::Title;
    if (ui->rbTitle->isChecked()) return FastField::ProgrammeTitle;
    return FastField::CallNumber;
}

// Empty input does nothing. Only when guard reports success is the box selected and focused for
// the next search.
void TMediaMan::btFastSelectClick() {
    const QString text = ui->edInput->text().trimmed();
    if (text.isEmpty()) return;
    if (!guard([this, &text] {
            reloadList(ListReload::FastSearch, fastCondition(fastField(), text));
        }))
        return;
    ui->edInput->selectAll();
    ui->edInput->setFocus();
}

// The label follows the chosen field and is repainted at once.
void TMediaMan::rbClick() {
    ui->rbEq->setText(fastSearchLabel(fastField()));
    ui->rbEq->repaint();
    ui->edInput->setFocus();
}

// A typed type code ("3", or "3:" and anything) stands for its entry.
void TMediaMan::pickTypedMediaType() {
    QStringList entries;
    for (int i = 0; i < ui->bm_jiezhi->count(); ++i) entries << ui->bm_jiezhi->itemText(i);
    const int entry = typedMediaTypeIndex(entries, ui->bm_jiezhi->currentText());
    // The index is set only when it differs. The edit text then becomes the whole entry, so a
    // typed code is replaced by its full code-and-name text.
    if (entry >= 0 && entry != ui->bm_jiezhi->currentIndex()) ui->bm_jiezhi->setCurrentIndex(entry);
    if (entry >= 0) ui->bm_jiezhi->setEditText(entries.at(entry));
}

// Entering the box clears it unless the call-number search is chosen.
void TMediaMan::edInputEnter() {
    if (!ui->rbBar->isChecked()) ui->edInput->clear();
}

// Enter moves on to the search button, so that a second Enter searches; a
// scanned item code goes straight to its item instead.
void TMediaMan::edInputReturn() {
    const QString scanned = scanInput_->scannedCode();
    if (scanned.isEmpty())
        ui->btFastSelect->setFocus();
    else
        goToScannedItem(scanned);
}

// The list shows the scanned item alone, as after a fast search; an unknown
// code leaves the list as it was. Either way the box is ready for the next scan.
void TMediaMan::goToScannedItem(const QString& scanned) {
    guard([&] {
        // A code of zero or less means the scanned text is no item code.
        const int code = ScanCodes::itemCode(scanned);
        if (code <= 0 || !itemExists(code)) {
            Messages::info(QStringLiteral("提示信息"),
                           QStringLiteral("没有条码为“%1”的影音资料。").arg(scanned));
            return;
        }
        reloadList(ListReload::FastSearch, itemCodeCondition(code));
    });
    ui->edInput->selectAll();
    ui->edInput->setFocus();
}

void TMediaMan::ckbMoreClick() {
    focusWithTextSelected(ui->bm_bookid);
}

// The first and last items are read afresh when the rows held do not reach
// them, instead of reading every row between.
void TMediaMan::btFirstClick() {
    guard([this] {
        if (!qrMain_->startsList()) qrMain_->reloadAtStart();
        if (!qrMain_->isEmpty()) moveTo(0);
    });
}

void TMediaMan::btPreClick() {
    guard([this] {
        int row = currentRow();
        // At row 0, readBack puts rows above and the current row shifts by their count. With 30
        // rows read the row becomes 30, and the move goes to 29, the item just before. With
        // nothing read, the row stays 0 and there is no move.
        if (row == 0) row += qrMain_->readBack();
        if (row > 0) moveTo(row - 1);
    });
}

void TMediaMan::btNextClick() {
    guard([this] {
        const int row = currentRow();
        if (row < 0) return;
        // At the last row held, more rows are read. If none come, there is no move.
        if (row + 1 >= qrMain_->rowCount()) qrMain_->readOn();
        if (row + 1 < qrMain_->rowCount()) moveTo(row + 1);
    });
}

void TMediaMan::btLastClick() {
    guard([this] {
        // reloadAtEnd reads the stretch that ends the list and returns the row of its last item; a
        // negative row means there is no item and no move.
        const int last = qrMain_->endsList() ? qrMain_->rowCount() - 1 : qrMain_->reloadAtEnd();
        if (last >= 0) moveTo(last);
    });
}

// The programme screen learns the item's code, title and the read-only flag through the hand-over
// text. Once it closes, the panel is refilled so the grid shows the programmes as they now stand.
void TMediaMan::btManListClick() {
    const int row = currentRow();
    if (row < 0) return;
    const QString code = QString::number(qrMain_->code(row));
    globals().handOver = HandOver::programmeListOpening({code, qrMain_->title(row), readOnly_});
    {
        TMediaJieMu programmes(this);
        Modal::show(programmes);
    }
    guard([this, &code] { FillAllValue(code); });
}

namespace {
// The report functions live in one function-local static for all screens and are set through
// setListReports. An empty function makes its button do nothing.
TMediaMan::ListReports& listReports() {
    static TMediaMan::ListReports reports;
    return reports;
}
}  // namespace

void TMediaMan::setListReports(ListReports reports) {
    listReports() = std::move(reports);
}

// The list reports print what the list shows, whatever row is current; with
// nothing listed they do nothing.
bool TMediaMan::paperNotice() {
    // Only read-only use with a non-empty list gives the paper notice and a true result.
    if (!readOnly_ || qrMain_->isEmpty()) return false;
    Messages::info(kPrompt, QStringLiteral("请准备好打印机，纸大小为【A4】打印纸"));
    return true;
}

// The reports select what the list shows: no date range, the list's condition.
void TMediaMan::handOverList() {
    globals().reportBegin = QDate();
    globals().reportEnd = QDate();
    globals().handOver = HandOver::reportCondition(condition_);
}

void TMediaMan::btPrintQDClick() {
    if (!paperNotice() || !listReports().inventory) return;
    handOverList();
    listReports().inventory(this);
}

void TMediaMan::btPrintSBClick() {
    if (!paperNotice() || !listReports().bookForm) return;
    handOverList();
    guard([this] { listReports().bookForm(this); });
}

void TMediaMan::btFileSBClick() {
    if (!readOnly_ || qrMain_->isEmpty() || !listReports().bookFormFile) return;
    // The condition is handed over by a callback, so the report sets it when it asks for it
    // instead of beforehand.
    guard([this] { listReports().bookFormFile(this, [this] { handOverList(); }); });
}

// Bundles what bookidCheckRuns and nameCheckRuns decide on: adding or not, the more-checks box,
// and each field's current and on-entry text.
DuplicateCheckState TMediaMan::duplicateState() const {
    return {adding_,        ui->ckbMore->isChecked(),      ui->bm_bookid->text().trimmed(),
            bookidOnEntry_, ui->bm_name->text().trimmed(), nameOnEntry_};
}

void TMediaMan::bm_bookidEnter() {
    bookidOnEntry_ = ui->bm_bookid->text().trimmed();
}

void TMediaMan::bm_nameEnter() {
    nameOnEntry_ = ui->bm_name->text().trimmed();
}

void TMediaMan::bm_bookidExit() {
    if (bookidCheckRuns(duplicateState()))
        checkDuplicate(QStringLiteral("bm_bookid"), ui->bm_bookid->text().trimmed());
}

void TMediaMan::bm_nameExit() {
    if (nameCheckRuns(duplicateState()))
        checkDuplicate(QStringLiteral("bm_name"), ui->bm_name->text().trimmed());
}

// A duplicate ends the edit, dropping what was typed, then lists the matching items. lbMess is
// shown after cancelEdit, which hides it.
void TMediaMan::checkDuplicate(const QString& column, const QString& value) {
    if (countDuplicates(column, value) <= 0) return;
    cancelEdit();
    ui->lbMess->show();
    reloadList(ListReload::Duplicate, duplicateCondition(column, value));
}

// F2, F3, F4, F6, F7 and F8 go through functionKeyReleased. F9 searches online only when editing
// is allowed. Enter in the fast-search box runs edInputReturn, and leaving the type box runs
// pickTypedMediaType.
KeyTable TMediaMan::keyTable() {
    KeyTable keys;
    for (const int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
        keys.onRelease.insert(key, [this, key] { functionKeyReleased(key); });
    keys.onRelease.insert(Qt::Key_F9, [this] {
        if (!readOnly_) btZ3950Click();
    });
    keys.swallowed.insert(Qt::Key_Escape);  // the screen closes only on purpose
    keys.enter.insert(ui->edInput, [this] { edInputReturn(); });
    // A picked type is complete; what is typed next belongs to the next field.
    keys.pickThenMoveOn << ui->bm_jiezhi;
    keys.leaving.insert(ui->bm_jiezhi, [this] { pickTypedMediaType(); });
    keys.apostropheAsDoubleQuote = true;
    return keys;
}

void TMediaMan::functionKeyReleased(int key) {
    // The command depends on read-only use, an enabled panel, whether copy is both shown and
    // enabled, and whether the programme list can open; functionKeyCommand maps the key and this
    // state to one command.
    const KeyState state{readOnly_, ui->gpbView->isEnabled(),
                         !ui->btCopy->isHidden() && ui->btCopy->isEnabled(),
                         ui->btManList->isEnabled()};
    switch (functionKeyCommand(key, state)) {
        case KeyCommand::ToggleDuplicateCheck:
            ui->ckbMore->toggle();
            focusWithTextSelected(ui->bm_bookid);
            break;
        case KeyCommand::Copy:
            btCopyClick();
            break;
        case KeyCommand::Programmes:
            btManListClick();
            break;
        case KeyCommand::Add:
            btAddClick();
            break;
        case KeyCommand::Save:
            btOkClick();
            break;
        case KeyCommand::Cancel:
            btCancelClick();
            break;
        case KeyCommand::None:
            break;
    }
}

// Focus events are skipped while applyMode runs and on window or popup changes. Leaving the item
// code first turns a scanned EAN-13 into its ISBN, so the duplicate check tests the stored form.
// Ctrl+Home and Ctrl+End in the grid go to the list's real ends through the buttons, and returning
// true keeps the view from handling them.
bool TMediaMan::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn:
            if (switching_ || isWindowFocusChange(event)) break;
            if (watched == ui->bm_bookid) bm_bookidEnter();
            if (watched == ui->bm_name) bm_nameEnter();
            if (watched == ui->edInput) edInputEnter();
            break;
        case QEvent::FocusOut:
            if (switching_ || isWindowFocusChange(event)) break;
            if (watched == ui->bm_bookid) {
                // A scanned book barcode is stored as its ISBN, and checked as one.
                const QString isbn = ScanCodes::isbnFromEan13(ui->bm_bookid->text());
                if (!isbn.isEmpty()) ui->bm_bookid->setText(isbn);
                guard([this] { bm_bookidExit(); });
            }
            if (watched == ui->bm_name) guard([this] { bm_nameExit(); });
            if (watched == ui->bm_jiezhi) pickTypedMediaType();
            break;
        case QEvent::KeyPress: {
            // The grid holds a stretch of the list; its first and last rows
            // are the list's only when these keys go where the buttons go.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (watched != ui->dbgList || key->modifiers() != Qt::ControlModifier) break;
            if (key->key() == Qt::Key_Home) {
                btFirstClick();
                return true;
            }
            if (key->key() == Qt::Key_End) {
                btLastClick();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

// Each time it is shown, the dialog is centred on the available area of its screen.
void TMediaMan::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}
