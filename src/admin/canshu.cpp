/*
 * Edits the system parameters row of dbo.lib_canshub through a Table model. A QDataWidgetMapper
 * binds the cs_bkpath column to the folder field, and a record bar offers edit, post, cancel and
 * refresh. The folder is normalised before each post, and a new row gets cs_continue "0". Insert
 * is offered only while the table is empty, rechecked whenever the model resets or gains or loses
 * rows. However the dialog finishes, done submits the field and copies the folder into the
 * program's globals, where the backup dialog reads it.
 */
#include "admin/canshu.h"

#include <QDataWidgetMapper>

#include "admin/z3950servers.h"
#include "core/globals.h"
#include "core/guard.h"
#include "core/inputmethod.h"
#include "core/modal.h"
#include "data/table.h"
#include "ui_canshu.h"
#include "widgets/gbklimit.h"

// With '\\' as separator, "  D:\\bak " becomes "D:\\bak\\"; a folder that already ends in the
// separator is only trimmed.
QString normaliseBackupFolder(const QString& folder, QChar separator) {
    QString normal = folder.trimmed();
    if (!normal.endsWith(separator)) normal += separator;
    return normal;
}

TCanShu::TCanShu(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TCanShu>()),
      Table1(new Table(QStringLiteral("dbo.lib_canshub"), this)),
      mapper(new QDataWidgetMapper(this)) {
    ui->setupUi(this);
    // Only the title is shown, without the window's close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    mapper->setModel(Table1);
    mapper->addMapping(ui->DBEdit7, Table1->fieldIndex(QStringLiteral("cs_bkpath")));

    // The bar calls this before posting a row, and returning true lets the post go on.
    ui->DBNavigator->setBeforePost([this](int row) { return Table1BeforePost(row); });
    ScreenKeys::install(this, ui->DBNavigator->keyTable());
    connect(ui->DBNavigator, &RecordBar::inserted, this, &TCanShu::Table1NewRecord);
    // After any bar click, focus returns to the folder field.
    connect(ui->DBNavigator, &RecordBar::clicked, this, [this] { ui->DBEdit7->setFocus(); });
    connect(Table1, &QAbstractItemModel::modelReset, this, &TCanShu::offerInsertOnlyWhenEmpty);
    connect(Table1, &QAbstractItemModel::rowsInserted, this, &TCanShu::offerInsertOnlyWhenEmpty);
    connect(Table1, &QAbstractItemModel::rowsRemoved, this, &TCanShu::offerInsertOnlyWhenEmpty);
    connect(ui->OKButton, &QPushButton::clicked, this, &TCanShu::OKButtonClick);
    // The servers 联机检索 searches: a list of their own, in their own dialog.
    auto* btZ3950 = new QPushButton(QStringLiteral("Z39.50服务器(&Z)..."), ui->GroupBox1);
    btZ3950->setObjectName(QStringLiteral("btZ3950"));
    btZ3950->setToolTip(QStringLiteral("设置联机检索用的Z39.50服务器和等待时间"));
    // Placed by hand inside GroupBox1 at fixed coordinates.
    btZ3950->setGeometry(16, 98, 160, 27);
    connect(btZ3950, &QPushButton::clicked, this, [this] {
        // The servers dialog is shown modally and lives only until it closes.
        TZ3950Servers servers(this);
        Modal::show(servers);
    });

    FormCreate();
    applyInputMethodRuleToAll(this);
    applyGbkLimits(this);
}

TCanShu::~TCanShu() = default;

void TCanShu::FormCreate() {
    guard([this] {
        Table1->open();
        ui->DBNavigator->bind(Table1);
        ui->DBNavigator->bindMapper(mapper);
    });
    // Runs after guard whatever the open's outcome, so the bar always gets its buttons.
    offerInsertOnlyWhenEmpty();
}

// One parameters row: the bar offers insert only while there is none.
void TCanShu::offerInsertOnlyWhenEmpty() {
    QList<RecordBar::Button> buttons{RecordBar::Edit, RecordBar::Post, RecordBar::Cancel,
                                     RecordBar::Refresh};
    // Insert goes first in the bar's order, and is added only when there are zero rows.
    if (Table1->rowCount() == 0) buttons.prepend(RecordBar::Insert);
    ui->DBNavigator->setShownButtons(buttons);
}

void TCanShu::Table1NewRecord(int row) {
    Table1->setValue(row, QStringLiteral("cs_continue"), QStringLiteral("0"));
}

bool TCanShu::Table1BeforePost(int row) {
    const QString folder = Table1->value(row, QStringLiteral("cs_bkpath")).toString();
    Table1->setValue(row, QStringLiteral("cs_bkpath"), normaliseBackupFolder(folder));
    return true;
}

void TCanShu::OKButtonClick() {
    accept();
}

void TCanShu::done(int result) {
    // currentIndex is -1 when there is no row, and then the globals keep their folder.
    if (mapper->currentIndex() >= 0) {
        // submit writes the field into the model before the value is read back from it.
        mapper->submit();
        globals().backupFolder =
            Table1->value(mapper->currentIndex(), QStringLiteral("cs_bkpath")).toString();
    }
    QDialog::done(result);
}
