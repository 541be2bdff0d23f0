/*
 * Maintains the operator accounts and the functions granted to each. A Table model of lib_user
 * drives a record navigator and a widget mapper showing code, name, usable flag and creation date.
 * A query model lists the account's lib_right rows, and a list widget holds the lib_gongneng
 * functions it lacks. Moving to a row refreshes both lists, and a double-click moves one function
 * between them by inserting or deleting a lib_right row. Navigator hooks keep "system" and the
 * last enabled holder of right 9900 usable and holding that right, and require a new code that is
 * non-empty and unused.
 */
#include "admin/user.h"

#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>

#include "core/clock.h"
#include "core/guard.h"
#include "core/inputmethod.h"
#include "core/messages.h"
#include "data/passwords.h"
#include "data/query.h"
#include "data/table.h"
#include "data/transaction.h"
#include "ui_user.h"
#include "widgets/gbklimit.h"
#include "widgets/passwordstars.h"
#include "widgets/screenkeys.h"

namespace {

const QString kCaption = QStringLiteral("提示信息");
const QString kSystem = QStringLiteral("system");
const QString kEnterCode = QStringLiteral("请输入用户帐号!");
const QString kLastAdministrator =
    QStringLiteral("至少要保留一个可用的、有用户管理权限(9900)的用户，不能修改!");
// Function code of user management: isLastAdministrator counts holders of it, and isProtectedRight
// pins it to "system".
const int kUserManagement = 9900;

// The usable flag is "1" or "0" in the table and a tick on the screen; the
// creation date is a date-time in the table and a date on the screen. A
// control writes back only what the operator changed.
class AccountFieldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A checkbox is ticked only when the trimmed stored text is exactly "1", so "0", blank or null
    // show unticked. A date edit with no valid stored date shows its minimum date, which the
    // constructor makes display as blank.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QVariant value = index.data(Qt::EditRole);
        if (auto* box = qobject_cast<QCheckBox*>(editor))
            box->setChecked(value.toString().trimmed() == QLatin1String("1"));
        else if (auto* date = qobject_cast<QDateEdit*>(editor))
            date->setDate(storedDate(value).isValid() ? storedDate(value) : date->minimumDate());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const QVariant value = index.data(Qt::EditRole);
        if (auto* box = qobject_cast<QCheckBox*>(editor)) {
            const QString flag = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
            // Writing only on a real change keeps an untouched row unmodified; e.g. a stored "1 "
            // with the box still ticked compares equal after trimming and is left alone.
            if (value.toString().trimmed() != flag) model->setData(index, flag);
        } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
            // The minimum date means "no date", so a blank date left blank writes nothing, and
            // neither does a date equal to the stored one.
            if (date->date() != date->minimumDate() && date->date() != storedDate(value))
                model->setData(index, date->date());
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }
};

}  // namespace

// Every lib_gongneng function with no lib_right row for this account, ordered by code; the account
// code enters the SQL only through sqlQuote.
SqlText missingFunctionsSql(const QString& userCode) {
    return SqlText{QStringLiteral("select gn_menucode, gn_menuitem "),
                   QStringLiteral("from lib_gongneng"),
                   QStringLiteral("where gn_menucode not in ("),
                   QStringLiteral("  select rg_menucode "),
                   QStringLiteral("  from lib_right "),
                   QStringLiteral("  where rg_code=") + sqlQuote(userCode) + QStringLiteral(")"),
                   QStringLiteral("order by gn_menucode")};
}

// E.g. code 9900 and description "X" give "  9900   X"; functionCodeOfLine reads "  9900", drops
// the blanks and gets 9900. The round trip holds for codes of up to four digits, which with the
// two leading blanks fill the six characters read back.
QString functionLine(int functionCode, const QString& description) {
    return QStringLiteral("  ") + QString::number(functionCode) + QStringLiteral("   ") +
           description;
}

int functionCodeOfLine(const QString& line) {
    // A line with no number in its first six characters yields 0, since toInt fails.
    return line.left(6).remove(QLatin1Char(' ')).toInt();
}

QStringList missingFunctionLines(const QString& userCode) {
    Query qrTmp;
    qrTmp.setSql(missingFunctionsSql(userCode));
    qrTmp.open();
    QStringList lines;
    // One line per missing function, in the query's code order.
    for (; !qrTmp.eof(); qrTmp.next())
        lines << functionLine(qrTmp.integer(QStringLiteral("gn_menucode")),
                              qrTmp.value(QStringLiteral("gn_menuitem")).toString());
    qrTmp.close();
    return lines;
}

bool userCodeInUse(const QString& userCode) {
    Query qrTmp;
    qrTmp.sql() << QStringLiteral("select us_code from lib_user")
                << QStringLiteral("where us_code=") + sqlQuote(userCode);
    qrTmp.open();
    // True when any lib_user row has this code, compared as the database compares it.
    return !qrTmp.isEmpty();
}

bool isProtectedRight(const QString& userCode, int functionCode) {
    // Only the pair ("system", 9900) is protected; the code is trimmed first, so "system " matches
    // too.
    return userCode.trimmed() == kSystem && functionCode == kUserManagement;
}

void grantFunction(const QString& userCode, int functionCode) {
    execSql({QStringLiteral("insert into lib_right (rg_code,rg_menucode) values("),
             sqlQuote(userCode) + QStringLiteral(","),
             QString::number(functionCode) + QStringLiteral(")")});
}

void revokeFunction(const QString& userCode, int functionCode) {
    execSql({QStringLiteral("delete from lib_right "),
             QStringLiteral("where rg_code=") + sqlQuote(userCode) +
                 QStringLiteral(" and rg_menucode=") + QString::number(functionCode)});
}

bool isLastAdministrator(const QString& userCode) {
    // Counts enabled accounts (us_sign '1') that hold right 9900, restricted by the extra
    // condition.
    const auto enabledAdministrators = [](const QString& condition) {
        Query qrTmp;
        qrTmp.sql() << QStringLiteral("select count(*) as iNum from lib_user")
                    << QStringLiteral("where us_sign='1' and us_code in (")
                    << QStringLiteral("  select rg_code from lib_right where rg_menucode=") +
                           QString::number(kUserManagement) + QStringLiteral(")")
                    << QStringLiteral("  and ") + condition;
        qrTmp.open();
        return qrTmp.value(QStringLiteral("iNum")).toLongLong();
    };
    const QString quoted = sqlQuote(userCode);
    // True only when this account is such an administrator and no other is: counts 1 and 0 give
    // true, 1 and 2 give false, and 0 for this account gives false, so a disabled or
    // non-administrator account is never the last.
    return enabledAdministrators(QStringLiteral("us_code=") + quoted) > 0 &&
           enabledAdministrators(QStringLiteral("us_code<>") + quoted) == 0;
}

void deleteAccount(const QString& userCode) {
    // Rights are deleted before the account, and both deletions are committed together.
    Transaction work;
    execSql({QStringLiteral("delete from lib_right "),
             QStringLiteral("where rg_code=") + sqlQuote(userCode)});
    execSql({QStringLiteral("delete from lib_user "),
             QStringLiteral("where us_code=") + sqlQuote(userCode)});
    work.commit();
}

TUser::TUser(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TUser>()),
      tbUser(new Table(QStringLiteral("dbo.lib_user"), this)),
      tbRight(new QSqlQueryModel(this)),
      mapper(new QDataWidgetMapper(this)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // Accounts are shown ordered by code.
    tbUser->setSort(tbUser->fieldIndex(QStringLiteral("us_code")), Qt::AscendingOrder);
    mapper->setModel(tbUser);
    mapper->setItemDelegate(new AccountFieldDelegate(mapper));
    mapper->addMapping(ui->Editus_code, tbUser->fieldIndex(QStringLiteral("us_code")));
    mapper->addMapping(ui->Editus_name, tbUser->fieldIndex(QStringLiteral("us_name")));
    mapper->addMapping(ui->DBCheckBox1, tbUser->fieldIndex(QStringLiteral("us_sign")));
    mapper->addMapping(ui->DBDateTime1, tbUser->fieldIndex(QStringLiteral("us_cdate")));
    // The minimum date stands for "no date"; the blank special text makes it look empty, matching
    // the delegate.
    ui->DBDateTime1->setMinimumDate(QDate(1900, 1, 1));
    ui->DBDateTime1->setSpecialValueText(QStringLiteral(" "));

    // The rights grid is read-only; a right is removed only by double-click.
    ui->dbgSelect->setModel(tbRight);
    ui->dbgSelect->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->dbgSelect->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->dbgSelect->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->dbgSelect->verticalHeader()->setDefaultSectionSize(22);
    ui->dbgSelect->verticalHeader()->hide();
    ui->dbgSelect->horizontalHeader()->setStretchLastSection(true);

    ui->DBNavigator->setHints(
        {QStringLiteral("移动到表的第一条记录"), QStringLiteral("移动到上一条记录"),
         QStringLiteral("移动到下一条记录"), QStringLiteral("移动到表的最后一条记录"),
         QStringLiteral("插入一条新用户"), QStringLiteral("删除当前用户"),
         QStringLiteral("编辑当前用户"), QStringLiteral("确认当前所有改动"),
         QStringLiteral("取消当前所有改动"), QStringLiteral("刷新当前表数据")});
    // The navigator posts only when this hook returns true.
    ui->DBNavigator->setBeforePost([this](int row) { return tbUserBeforePost(row); });
    ui->DBNavigator->setDeleteHandler([this](int row) { DBNavigatorDelete(row); });
    // The navigator's key table is copied, extended with the rule for the code box, and installed
    // for the whole dialog.
    KeyTable keys = ui->DBNavigator->keyTable();
    // The code of a stored account cannot change: typing into it says so.
    keys.accepts.insert(ui->Editus_code, [this](const QKeyEvent& key) {
        // Keys pass when the box is editable or produce no printable character (arrows, Tab), so
        // only typing into a stored account's code is refused.
        if (!ui->Editus_code->isReadOnly() || key.text().isEmpty() || !key.text().at(0).isPrint())
            return true;
        Messages::info(kCaption, QStringLiteral("用户帐号不能修改!"));
        return false;
    });
    ScreenKeys::install(this, keys);
    showPasswordsAsStars(this);
    connect(ui->DBNavigator, &RecordBar::rowEntered, this, &TUser::tbUserAfterScroll);
    connect(ui->DBNavigator, &RecordBar::inserted, this, &TUser::tbUserAfterInsert);
    connect(ui->DBNavigator, &RecordBar::posted, this, &TUser::tbUserAfterPost);
    connect(ui->DBNavigator, &RecordBar::cancelled, this, &TUser::tbUserAfterCancel);
    // After any navigator button, focus returns to the code box.
    connect(ui->DBNavigator, &RecordBar::clicked, this, [this] { ui->Editus_code->setFocus(); });

    // Focus leaving the code box runs Editus_codeExit.
    ui->Editus_code->installEventFilter(this);
    // The filter is re-applied on every keystroke as well as on the button.
    connect(ui->edValue, &QLineEdit::textChanged, this, &TUser::btSelectClick);
    connect(ui->btSelect, &QPushButton::clicked, this, &TUser::btSelectClick);
    connect(ui->lstSelect, &QListWidget::itemDoubleClicked, this, &TUser::lstSelectDblClick);
    connect(ui->dbgSelect, &QAbstractItemView::doubleClicked, this, &TUser::dbgSelectDblClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TUser::BitBtn1Click);

    // The table is opened only after every mapping, hook and connection exists.
    FormCreate();
    applyInputMethodRuleToAll(this);
    applyGbkLimits(this);
}

TUser::~TUser() = default;

void TUser::FormCreate() {
    // Cleared so that the first row entered builds the missing-function list.
    skip_ = false;
    guard([this] {
        tbUser->open();
        ui->DBNavigator->bind(tbUser);
        ui->DBNavigator->bindMapper(mapper);
    });
}

QString TUser::currentCode() const {
    const int row = ui->DBNavigator->currentRow();
    // With no current row the code is empty, and both lists then query for an empty account code.
    return row < 0 ? QString() : tbUser->value(row, QStringLiteral("us_code")).toString().trimmed();
}

void TUser::buildMissingFunctions() {
    // tbUserAfterInsert sets the flag so that the next call leaves the list alone while the new
    // row has no code yet; the flag clears itself after that one skip.
    if (skip_) {
        skip_ = false;
        return;
    }
    guard([this] {
        const QStringList lines = missingFunctionLines(currentCode());
        ui->lstSelect->clear();
        ui->lstSelect->addItems(lines);
    });
}

void TUser::refreshRights() {
    guard([this] {
        Query qrRight;
        // The left join keeps a right whose function has left lib_gongneng, showing it with an
        // empty description; column 0 (the code) is what dbgSelectDblClick reads back.
        qrRight.sql() << QStringLiteral("select rg_menucode, gn_menuitem as tm_gongneng")
                      << QStringLiteral("from lib_right left join lib_gongneng")
                      << QStringLiteral("  on gn_menucode=rg_menucode")
                      << QStringLiteral("where rg_code=") + sqlQuote(currentCode())
                      << QStringLiteral("order by rg_menucode");
        qrRight.open();
        tbRight->setQuery(std::move(qrRight.raw()));
        tbRight->setHeaderData(0, Qt::Horizontal, QStringLiteral("功能码"));
        tbRight->setHeaderData(1, Qt::Horizontal, QStringLiteral("功能说明"));
        ui->dbgSelect->setColumnWidth(0, 47);
        ui->dbgSelect->setColumnWidth(1, 131);
    });
}

void TUser::tbUserAfterScroll() {
    // Emptied on every row change so a typed password never carries over to another account.
    ui->Editus_pass->clear();
    refreshRights();
    buildMissingFunctions();
}

void TUser::tbUserAfterInsert(int row) {
    // The code is editable only on a new row; the defaults are an empty name, usable "1" and
    // today's date.
    ui->Editus_code->setReadOnly(false);
    skip_ = true;
    tbUser->setValue(row, QStringLiteral("us_name"), QString());
    tbUser->setValue(row, QStringLiteral("us_sign"), QStringLiteral("1"));
    tbUser->setValue(row, QStringLiteral("us_cdate"), Clock::today());
}

bool TUser::tbUserBeforePost(int row) {
    // The empty-code check applies only while the code is editable, which means a new row.
    if (!ui->Editus_code->isReadOnly() && ui->Editus_code->text().trimmed().isEmpty()) {
        Messages::info(kCaption, kEnterCode);
        ui->Editus_code->setFocus();
        return false;
    }
    if (ui->DBNavigator->isInserting())
        tbUser->setValue(row, QStringLiteral("us_code"), ui->Editus_code->text().trimmed());
    else
        keepAdministratorEnabled(row);
    // The password box never shows the stored hash: what is typed there
    // replaces it, an untouched box keeps it.
    const QString typed = ui->Editus_pass->text();
    // A new row always gets a hash, even of an empty password; a stored row changes only when
    // something was typed.
    if (!typed.isEmpty() || row == ui->DBNavigator->insertedRow())
        tbUser->setValue(row, QStringLiteral("us_pass"), Passwords::hash(typed));
    return true;
}

// "system" and the last enabled administrator stay usable; the rest of the
// row's changes are posted.
void TUser::keepAdministratorEnabled(int row) {
    // Only a row being switched to "0" is checked.
    if (tbUser->value(row, QStringLiteral("us_sign")).toString().trimmed() != QLatin1String("0"))
        return;
    const QString code = tbUser->value(row, QStringLiteral("us_code")).toString().trimmed();
    bool last = false;
    // The count reads the stored rows, so it sees the account as it was before this post. If the
    // lookup fails, last stays false and the disabling goes through.
    if (code != kSystem) guard([&] { last = isLastAdministrator(code); });
    if (code != kSystem && !last) return;
    Messages::info(kCaption,
                   code == kSystem ? QStringLiteral("system用户不能停用!") : kLastAdministrator);
    // Only the flag is forced back, and the box re-ticked; the other edits still post.
    tbUser->setValue(row, QStringLiteral("us_sign"), QStringLiteral("1"));
    ui->DBCheckBox1->setChecked(true);
}

void TUser::tbUserAfterPost() {
    ui->Editus_pass->clear();
    // The code locks again once the row is stored.
    ui->Editus_code->setReadOnly(true);
    refreshRights();
    buildMissingFunctions();
}

void TUser::tbUserAfterCancel() {
    ui->Editus_pass->clear();
    // Cancel leaves both lists as they were.
    ui->Editus_code->setReadOnly(true);
}

// Refusals come in order: "system", then the last administrator, then the operator's confirmation.
// Only after all three is the account deleted and the table reopened.
void TUser::DBNavigatorDelete(int row) {
    const QString code = tbUser->value(row, QStringLiteral("us_code")).toString().trimmed();
    if (code == kSystem) {
        Messages::info(kCaption, QStringLiteral("此用户不能删除！"));
        return;
    }
    bool last = false;
    // A failed lookup aborts the delete.
    if (!guard([&] { last = isLastAdministrator(code); })) return;
    if (last) {
        Messages::info(kCaption, kLastAdministrator);
        return;
    }
    if (!Messages::question(kCaption,
                            QStringLiteral("删除时需整理数据库,时间较长,您确定要删除此记录吗？")))
        return;
    deleteAccount(code);
    tbUser->open();
}

// Leaving the code of a new account: a code must be given, and one not yet in use.
bool TUser::Editus_codeExit() {
    // Returns false only for a code already in use. An empty code warns but lets focus go, since
    // tbUserBeforePost refuses it again, and a failed lookup counts as not in use.
    const QString code = ui->Editus_code->text().trimmed();
    if (code.isEmpty()) {
        Messages::info(kCaption, kEnterCode);
        return true;
    }
    bool inUse = false;
    guard([&] { inUse = userCodeInUse(code); });
    if (!inUse) return true;
    Messages::info(kCaption,
                   QStringLiteral("此用户帐号已经被使用，请查看。请另外输入用户帐号或取消！"));
    return false;
}

bool TUser::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui->Editus_code) return QDialog::eventFilter(watched, event);
    // Only focus leaving an editable code box is checked. Window switches and popups are skipped,
    // so the message box's own focus change does not trigger the check again.
    if (event->type() == QEvent::FocusOut && !ui->Editus_code->isReadOnly()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Refocusing is queued so it runs after Qt finishes moving focus away; the event itself is
        // never consumed.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !Editus_codeExit())
            QMetaObject::invokeMethod(
                ui->Editus_code, [this] { ui->Editus_code->setFocus(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TUser::btSelectClick() {
    const QString value = ui->edValue->text();
    // A blank value clears the filter, matching is exact, and any other choice in cbValue keeps
    // the previous filter. The table then reopens at row 0.
    if (value.trimmed().isEmpty())
        tbUser->setFilterText(QString());
    else if (ui->cbValue->currentText() == QStringLiteral("用户代码"))
        tbUser->setFilterText(QStringLiteral("us_code = ") + sqlQuote(value));
    else if (ui->cbValue->currentText() == QStringLiteral("用户名称"))
        tbUser->setFilterText(QStringLiteral("us_name = ") + sqlQuote(value));
    guard([this] {
        tbUser->open();
        ui->DBNavigator->setCurrentRow(0);
    });
}

void TUser::lstSelectDblClick(QListWidgetItem* item) {
    // Rights belong to stored accounts; a new one gets them once it is posted.
    if (!item || ui->DBNavigator->isInserting() || currentCode().isEmpty()) return;
    guard([&] {
        grantFunction(currentCode(), functionCodeOfLine(item->text()));
        // Deleting the item takes the function off the list instead of rebuilding it; only the
        // rights grid is reloaded.
        delete item;
        refreshRights();
    });
}

void TUser::dbgSelectDblClick(const QModelIndex& index) {
    if (!index.isValid() || ui->DBNavigator->isInserting()) return;
    const QString code = currentCode();
    // Column 0 is the function code, column 1 the description, as selected in refreshRights.
    const int function = tbRight->index(index.row(), 0).data().toInt();
    if (isProtectedRight(code, function)) {
        Messages::info(kCaption, QStringLiteral("system用户的此权限不能删除!"));
        return;
    }
    const QString description = tbRight->index(index.row(), 1).data().toString();
    guard([&] {
        // Revoking 9900 from the last enabled administrator is refused, and the check runs inside
        // guard with the other database calls.
        if (function == kUserManagement && isLastAdministrator(code)) {
            Messages::info(kCaption, kLastAdministrator);
            return;
        }
        revokeFunction(code, function);
        // The revoked function goes back at the end of the list in functionLine format, so
        // functionCodeOfLine can read it again.
        ui->lstSelect->addItem(functionLine(function, description));
        refreshRights();
    });
}

void TUser::BitBtn1Click() {
    accept();
}
