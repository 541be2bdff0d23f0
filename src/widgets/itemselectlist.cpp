/*
 * Builds a checkable list of item entries for printing. A mode is chosen with the radio buttons
 * (date range, prefix list, standard-number list or all), and selection() turns it into a
 * Selection. ItemSelection::candidateEntries turns that into entries, and they fill cklbBook with
 * every row ticked. The scan box adds single items to the end of the list. The seven list buttons
 * rewrite the ticks through ItemSelection::applyListOperation. Output buttons registered with
 * setOutputButtons are enabled when entries arrive or when a list operation asks for it. setKind
 * decides which modes are offered and which heading is shown.
 */
#include "widgets/itemselectlist.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QStyle>

#include "core/clock.h"
#include "core/guard.h"
#include "core/messages.h"
#include "core/scancodes.h"
#include "ui_itemselectlist.h"
#include "widgets/uppercasevalidator.h"

using ItemSelection::ListOperation;

ItemSelectList::ItemSelectList(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ItemSelectList>()) {
    ui->setupUi(this);
    // Both dates start at today, so the date range begins as a single day.
    ui->dtBegin->setDate(Clock::today());
    ui->dtEnd->setDate(Clock::today());
    // The condition box and the progress bar stay hidden until a mode or a selection run shows
    // them. The 0..100 range is replaced by the maximum that the first progress callback reports.
    ui->grpbWhere->hide();
    ui->pbProcess->setRange(0, 100);
    ui->pbProcess->hide();
    ui->edNoTS->setValidator(new UpperCaseValidator(ui->edNoTS));
    // Entries are columns of fixed byte widths, so they line up only in a
    // font whose Chinese characters are twice as wide as its Latin ones.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Qt uses the first of these families that is installed; the system fixed font is the last
    // fallback.
    fixed.setFamilies(
        {QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("NSimSun"), fixed.family()});
    ui->cklbBook->setFont(fixed);
    // The heading gets the same font so that its columns line up with the entries below it.
    ui->Label3->setFont(fixed);
    // The heading starts where the entries' text does, behind the tick boxes.
    ui->Label3->setIndent(ui->cklbBook->frameWidth() +
                          style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 2);
    // The list buttons stay disabled until the list has entries.
    setListButtonsEnabled(false);
    // kind_ already defaults to Labels, but this call is what hides the card-only modes, places
    // rbtDate and sets the heading.
    setKind(ItemSelection::Kind::Labels);

    connect(ui->rbtDate, &QRadioButton::clicked, this, &ItemSelectList::rbtDateClick);
    connect(ui->rbtNo, &QRadioButton::clicked, this, &ItemSelectList::rbtNoClick);
    // The standard-number mode shares the prefix handler because both fill the same condition
    // list; selection() tells them apart by which button is checked.
    connect(ui->rbtISBN, &QRadioButton::clicked, this, &ItemSelectList::rbtNoClick);
    connect(ui->rbtAll, &QRadioButton::clicked, this, &ItemSelectList::rbtAllClick);
    connect(ui->btWhere, &QPushButton::clicked, this, &ItemSelectList::btWhereClick);
    connect(ui->lstNoTS, &QListWidget::itemDoubleClicked, this, &ItemSelectList::lstNoTSDblClick);
    connect(ui->btClear, &QPushButton::clicked, this, &ItemSelectList::btClearClick);
    connect(ui->btSelect, &QPushButton::clicked, this, &ItemSelectList::btSelectClick);
    const QList<std::pair<QPushButton*, ListOperation>> operations{
        {ui->btAll, ListOperation::All},
        {ui->btNotAll, ListOperation::NotAll},
        {ui->btReverse, ListOperation::Reverse},
        {ui->btTop, ListOperation::Top},
        {ui->btBottom, ListOperation::Bottom},
        {ui->btNotTop, ListOperation::NotTop},
        {ui->btNotBottom, ListOperation::NotBottom}};
    // The init-capture copies the operation because a structured binding can't be captured
    // directly before C++20.
    for (const auto& [button, operation] : operations)
        connect(button, &QPushButton::clicked, this,
                [this, operation = operation] { listOperation(operation); });
}

ItemSelectList::~ItemSelectList() = default;

void ItemSelectList::setKind(ItemSelection::Kind kind) {
    kind_ = kind;
    const bool labels = kind == ItemSelection::Kind::Labels;
    ui->rbtAll->setVisible(!labels);
    ui->rbtISBN->setVisible(!labels);
    // The label dialog lists the date mode first.
    ui->layoutModes->removeWidget(ui->rbtDate);
    // Removing the button before reinserting it keeps repeated setKind calls from adding rbtDate
    // to the layout twice.
    ui->layoutModes->insertWidget(labels ? 0 : 3, ui->rbtDate);
    // The two headings differ only in the spacing before the count column.
    ui->Label3->setText(labels ? QStringLiteral("  索取号               数量   题名")
                               : QStringLiteral("  索取号             数量   题名"));
}

// The buttons are kept as QPointer, so setOutputEnabled skips any button destroyed later.
// Replacing the set does not re-enable the old buttons.
void ItemSelectList::setOutputButtons(const QList<QWidget*>& buttons) {
    outputs_.clear();
    for (QWidget* button : buttons) {
        outputs_ << button;
        button->setEnabled(false);
    }
}

QListWidget* ItemSelectList::checkList() const {
    return ui->cklbBook;
}

QLineEdit* ItemSelectList::scanBox() const {
    return ui->edScan;
}

// setChecked does not emit clicked, so the click handler is called directly to show the date
// frame.
void ItemSelectList::showDateMode() {
    ui->rbtDate->setChecked(true);
    rbtDateClick();
}

void ItemSelectList::rbtDateClick() {
    ui->grpbWhere->hide();
    ui->grpDate->show();
    ui->dtBegin->setFocus();
}

// Entering either list mode discards the conditions collected before, including those of the other
// list mode.
void ItemSelectList::rbtNoClick() {
    ui->grpbWhere->show();
    ui->edNoTS->show();
    ui->grpDate->hide();
    ui->lstNoTS->clear();
    ui->edNoTS->setFocus();
}

void ItemSelectList::rbtAllClick() {
    ui->grpbWhere->hide();
    ui->grpDate->hide();
    ui->btSelect->setFocus();
}

// The button adds the trimmed text as it stands, even empty or repeated; only the Enter path in
// addKeys skips empty text.
void ItemSelectList::btWhereClick() {
    ui->lstNoTS->addItem(ui->edNoTS->text().trimmed());
    ui->edNoTS->setFocus();
}

// takeItem hands ownership back, so the item is deleted here. With no current row, takeItem(-1)
// returns nullptr and the delete does nothing.
void ItemSelectList::lstNoTSDblClick() {
    delete ui->lstNoTS->takeItem(ui->lstNoTS->currentRow());
}

void ItemSelectList::btClearClick() {
    ui->lstNoTS->clear();
}

ItemSelection::Selection ItemSelectList::selection() const {
    ItemSelection::Selection s;
    // With rbtDate checked, none of these branches runs and s.mode keeps the default from
    // Selection.
    if (ui->rbtAll->isChecked())
        s.mode = ItemSelection::Mode::All;
    else if (ui->rbtISBN->isChecked())
        s.mode = ItemSelection::Mode::StandardNumber;
    else if (ui->rbtNo->isChecked())
        s.mode = ItemSelection::Mode::Prefix;
    // The dates and conditions are copied in every mode, not only in the mode they belong to.
    s.begin = ui->dtBegin->date();
    s.end = ui->dtEnd->date();
    for (int row = 0; row < ui->lstNoTS->count(); ++row)
        s.conditions << ui->lstNoTS->item(row)->text();
    return s;
}

void ItemSelectList::btSelectClick() {
    // The bar shows 20 of the initial 0..100 range until the first progress callback sets its own
    // maximum.
    ui->pbProcess->setValue(20);
    ui->pbProcess->show();
    guard([this] {
        const QStringList entries =
            ItemSelection::candidateEntries(kind_, selection(), [this](int position, int maximum) {
                ui->pbProcess->setMaximum(maximum);
                // The position is clamped to the maximum; for example, position 130 of 120 shows
                // 120.
                ui->pbProcess->setValue(std::min(position, maximum));
                // The bar repaints during a long run, while user input is not processed, so no
                // second click or scan acts on the half-filled list.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        // A new selection replaces the whole list, scanned entries included.
        ui->cklbBook->clear();
        for (const QString& entry : entries) {
            auto* item = new QListWidgetItem(entry, ui->cklbBook);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        // An empty result does not change whether the list buttons or the output buttons are
        // enabled.
        if (ui->cklbBook->count() > 0) {
            // Row 0 becomes current; it is the row that listOperation passes to
            // applyListOperation.
            ui->cklbBook->setCurrentRow(0);
            setListButtonsEnabled(true);
            setOutputEnabled();
        }
    });
    ui->pbProcess->hide();
}

// A scanned item joins the list ticked, at its end; the box is ready for the
// next scan either way.
void ItemSelectList::edScanEnter() {
    const QString scanned = ui->edScan->text().trimmed();
    // Blank text does nothing at all, and the focus does not move either.
    if (scanned.isEmpty()) return;
    guard([&] {
        const int code = ScanCodes::itemCode(scanned);
        // A code of zero or less counts as not found without any lookup.
        const QString entry = code > 0 ? ItemSelection::itemEntry(kind_, code) : QString();
        if (entry.isEmpty()) {
            Messages::info(QStringLiteral("提示信息"),
                           QStringLiteral("没有条码为“%1”的影音资料。").arg(scanned));
            // The rejected text stays in the box, selected, so the next scan replaces it.
            ui->edScan->selectAll();
            return;
        }
        auto* item = new QListWidgetItem(entry, ui->cklbBook);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // The new entry becomes current, so the next list operation starts from it.
        ui->cklbBook->setCurrentItem(item);
        setListButtonsEnabled(true);
        setOutputEnabled();
        ui->edScan->clear();
    });
    ui->edScan->setFocus();
}

void ItemSelectList::listOperation(ListOperation operation) {
    QList<bool> ticks;
    for (int row = 0; row < ui->cklbBook->count(); ++row)
        ticks << (ui->cklbBook->item(row)->checkState() == Qt::Checked);
    // The ticks are copied out, rewritten relative to the current row (-1 when there is none) and
    // then written back row by row. A false result leaves the outputs as they are; it never
    // disables them.
    const bool enable =
        ItemSelection::applyListOperation(ticks, ui->cklbBook->currentRow(), operation);
    for (int row = 0; row < ticks.size(); ++row)
        ui->cklbBook->item(row)->setCheckState(ticks.at(row) ? Qt::Checked : Qt::Unchecked);
    if (enable) setOutputEnabled();
}

// Returns the full text of each ticked row, in list order.
QStringList ItemSelectList::tickedEntries() const {
    QStringList ticked;
    for (int row = 0; row < ui->cklbBook->count(); ++row)
        if (ui->cklbBook->item(row)->checkState() == Qt::Checked)
            ticked << ui->cklbBook->item(row)->text();
    return ticked;
}

void ItemSelectList::setListButtonsEnabled(bool enabled) {
    for (QPushButton* button : {ui->btAll, ui->btNotAll, ui->btReverse, ui->btTop, ui->btBottom,
                                ui->btNotTop, ui->btNotBottom})
        button->setEnabled(enabled);
}

// This only enables; nothing in the widget disables the outputs again.
void ItemSelectList::setOutputEnabled() {
    for (const QPointer<QWidget>& button : outputs_)
        if (button) button->setEnabled(true);
}

void ItemSelectList::addKeys(KeyTable& keys) {
    keys.enter.insert(ui->edNoTS, [this] {
        // Enter on an empty or blank number box adds no condition.
        if (!ui->edNoTS->text().trimmed().isEmpty()) btWhereClick();
    });
    keys.enter.insert(ui->edScan, [this] { edScanEnter(); });
}
