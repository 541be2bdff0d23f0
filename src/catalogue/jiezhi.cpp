/*
 * Lets the operator edit the media type table in a grid and keeps its rows consistent with the
 * catalogue. TJieZhi binds a JieZhiTable model to the grid and the record bar. The cell delegate
 * gives the record-type column a drop-down of kinds and gives the other columns length-limited
 * line edits. Edits pass three checks: dataChanged reverts a changed code on an existing row, the
 * before-post hook validates the code, stores it as a number and fills a missing record type, and
 * the delete handler refuses types items still use, then asks before deleting.
 */
#include "catalogue/jiezhi.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlRecord>
#include <QStyledItemDelegate>

#include "core/guard.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "data/mediarecordtype.h"
#include "data/query.h"
#include "data/table.h"
#include "ui_jiezhi.h"
#include "widgets/gbklimit.h"

namespace {
const QString kCaption = QStringLiteral("提示信息");
}

// The media type table; the code is its primary key, so the stored code of
// a row stays readable while an edit is pending.
class JieZhiTable : public Table {
public:
    using Table::Table;
    // Trimmed, so a code stored with padding compares equal to the trimmed text that
    // tbJieZhiDataChanged reads from the edited row.
    QString storedCode(int row) const {
        return primaryValues(row).value(QStringLiteral("jz_id")).toString().trimmed();
    }
    // The record type shows as its name; a type without one, as the kind its
    // name gives it.
    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant value = Table::data(index, role);
        // Only the displayed text of the record-type column is replaced. The edit role and the
        // other columns keep the stored value.
        if (role != Qt::DisplayRole || index.column() != fieldIndex(QStringLiteral("jz_marc")))
            return value;
        // MediaRecordType::of gets both the stored value and the row's trimmed type name. The
        // character it returns is looked up with find, and that kind's label is shown.
        const QString name =
            Table::data(index.siblingAtColumn(fieldIndex(QStringLiteral("jz_type"))),
                        Qt::DisplayRole)
                .toString()
                .trimmed();
        return MediaRecordType::find(QString(QLatin1Char(MediaRecordType::of(value, name))))->label;
    }
};

namespace {
// Cells are typed into as text, no longer than their columns.
class JieZhiCellDelegate : public QStyledItemDelegate {
public:
    // Both columns come from fieldIndex. A kind column below zero matches no cell, so every cell
    // then gets a line edit.
    JieZhiCellDelegate(int typeColumn, int kindColumn, QObject* parent)
        : QStyledItemDelegate(parent), typeColumn_(typeColumn), kindColumn_(kindColumn) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        if (index.column() == kindColumn_) {
            // Each item shows a kind's label and carries its one-character MARC 21 code as data,
            // which setModelData stores.
            auto* kinds = new QComboBox(parent);
            for (const MediaRecordType::Kind& kind : MediaRecordType::kinds())
                kinds->addItem(kind.label, QString(QLatin1Char(kind.marc21)));
            return kinds;
        }
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // The type name goes through limitToGbkBytes(editor, 20). Every other text column, the
        // code among them, takes at most 3 characters.
        if (index.column() == typeColumn_)
            limitToGbkBytes(editor, 20);
        else
            editor->setMaxLength(3);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* kinds = qobject_cast<QComboBox*>(editor);
        if (!kinds) return QStyledItemDelegate::setEditorData(editor, index);
        // The cell's display text is the kind's label (JieZhiTable::data), so findText selects the
        // matching item. A label not in the list gives index -1 and no selection.
        kinds->setCurrentIndex(kinds->findText(index.data(Qt::DisplayRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* kinds = qobject_cast<QComboBox*>(editor);
        if (!kinds) return QStyledItemDelegate::setModelData(editor, model, index);
        model->setData(index, kinds->currentData(), Qt::EditRole);
    }

private:
    int typeColumn_;
    int kindColumn_;
};
}  // namespace

// Worked cases: null or "  " asks for a code. "abc", "-1" and "100" get the range message. " 7 "
// passes, because trimming comes first.
std::optional<QString> jieZhiCodeProblem(const QVariant& code) {
    const QString text = code.toString().trimmed();
    if (code.isNull() || text.isEmpty()) return QStringLiteral("请输入代码！");
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (!isNumber || value < 0 || value > 99) return QStringLiteral("代码必须是0到99之间的整数！");
    return std::nullopt;
}

// Counts the rows of lib_bianma whose bm_jiezhi equals the code. DBNavigatorDelete refuses to
// delete a type while this count is above zero.
int itemsOfMediaType(int code) {
    Query qrTmp;
    qrTmp.sql() << QStringLiteral("select count(*) as items from lib_bianma")
                << QStringLiteral("where bm_jiezhi=") + QString::number(code);
    qrTmp.open();
    return qrTmp.integer(QStringLiteral("items"));
}

TJieZhi::TJieZhi(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TJieZhi>()),
      tbJieZhi(new JieZhiTable(QStringLiteral("dbo.lib_jiezhilx"), this)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // The record-type column may be missing, with fieldIndex below zero. Its header is then
    // skipped, and the delegate gives it no drop-down.
    const int codeColumn = tbJieZhi->fieldIndex(QStringLiteral("jz_id"));
    const int typeColumn = tbJieZhi->fieldIndex(QStringLiteral("jz_type"));
    const int kindColumn = tbJieZhi->fieldIndex(QStringLiteral("jz_marc"));
    tbJieZhi->setSort(codeColumn, Qt::AscendingOrder);
    tbJieZhi->setHeaderData(codeColumn, Qt::Horizontal, QStringLiteral("代码"));
    tbJieZhi->setHeaderData(typeColumn, Qt::Horizontal, QStringLiteral("影音资料类别"));
    if (kindColumn >= 0)
        tbJieZhi->setHeaderData(kindColumn, Qt::Horizontal, QStringLiteral("MARC记录类型"));

    ui->DBGrid1->setModel(tbJieZhi);
    // Parented to the grid, so the grid deletes the delegate along with itself.
    ui->DBGrid1->setItemDelegate(new JieZhiCellDelegate(typeColumn, kindColumn, ui->DBGrid1));
    ui->DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::AnyKeyPressed);
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->setColumnWidth(codeColumn, 64);

    // Hooks of the record bar: the post check and the delete handler, each given the row
    // concerned.
    ui->DBNavigator->setBeforePost([this](int row) { return tbJieZhiBeforePost(row); });
    ui->DBNavigator->setDeleteHandler([this](int row) { DBNavigatorDelete(row); });
    ScreenKeys::install(this, ui->DBNavigator->keyTable());
    // The record bar's Edit button opens the editor on the grid's current cell.
    connect(ui->DBNavigator, &RecordBar::clicked, this, [this](RecordBar::Button button) {
        if (button == RecordBar::Edit) ui->DBGrid1->edit(ui->DBGrid1->currentIndex());
    });
    connect(ui->OKButton, &QPushButton::clicked, this, &TJieZhi::OKButtonClick);
    connect(tbJieZhi, &QAbstractItemModel::dataChanged, this, &TJieZhi::tbJieZhiDataChanged);

    // Runs after the grid has its model, because bind takes the grid's selection model.
    FormCreate();
    applyInputMethodRuleToAll(this);
}

TJieZhi::~TJieZhi() = default;

void TJieZhi::FormCreate() {
    guard([this] {
        tbJieZhi->open();
        ui->DBNavigator->bind(tbJieZhi, ui->DBGrid1->selectionModel());
    });
}

void TJieZhi::OKButtonClick() {
    accept();
}

void TJieZhi::tbJieZhiDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    // For the consistency of the catalogue, a type keeps its code: items refer to it.
    const int codeColumn = tbJieZhi->fieldIndex(QStringLiteral("jz_id"));
    // Only changes whose column range covers the code column matter. For example, an edit of the
    // type name alone returns here.
    if (codeColumn < topLeft.column() || codeColumn > bottomRight.column()) return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // The row being inserted has no stored code yet, so its code may be typed freely.
        if (row == ui->DBNavigator->insertedRow()) continue;
        const QString typed = tbJieZhi->value(row, QStringLiteral("jz_id")).toString().trimmed();
        // Both sides are trimmed, so retyping the same code with spaces does not count as a
        // change.
        if (typed == tbJieZhi->storedCode(row)) continue;
        Messages::info(kCaption, QStringLiteral("为了系统的一致性，已有的代码不能修改！"));
        // Each row whose code changed is reported and reverted on its own.
        tbJieZhi->revertRow(row);
    }
}

bool TJieZhi::tbJieZhiBeforePost(int row) {
    // On a problem the operator is told, and false is returned before any value of the row is
    // changed.
    if (const auto problem = jieZhiCodeProblem(tbJieZhi->value(row, QStringLiteral("jz_id")))) {
        Messages::info(kCaption, *problem);
        return false;
    }
    // Stores the code as an integer, so a typed " 07" is posted as 7.
    const int code = tbJieZhi->value(row, QStringLiteral("jz_id")).toString().trimmed().toInt();
    tbJieZhi->setValue(row, QStringLiteral("jz_id"), code);
    // A new type without a record type takes the one its name gives it.
    if (tbJieZhi->fieldIndex(QStringLiteral("jz_marc")) >= 0 &&
        !MediaRecordType::find(tbJieZhi->value(row, QStringLiteral("jz_marc")).toString()))
        tbJieZhi->setValue(
            row, QStringLiteral("jz_marc"),
            QString(QLatin1Char(MediaRecordType::byName(
                tbJieZhi->value(row, QStringLiteral("jz_type")).toString().trimmed()))));
    return true;
}

void TJieZhi::DBNavigatorDelete(int row) {
    const int code = tbJieZhi->value(row, QStringLiteral("jz_id")).toInt();
    // The refusal comes before the confirmation, so the operator is asked only about a type that
    // no item uses.
    if (const int items = itemsOfMediaType(code); items > 0) {
        Messages::info(kCaption,
                       QStringLiteral("有%1条影音资料使用此介质类型，不能删除！").arg(items));
        return;
    }
    if (!Messages::question(kCaption, QStringLiteral("您确定要删除此记录吗？"))) return;
    tbJieZhi->deleteRow(row);
}
