/*
 * Fills in what a new database lacks, and only that. Each step checks before it writes, so running
 * it against a database that is already set up changes nothing. It adds a parameters row that
 * holds the backup folder, the account "system" with its right, and, on dialects other than
 * Transact-SQL, indexes on the upper-cased bm_bookno and bm_bookid.
 */
#include "app/newdatabase.h"

#include "core/clock.h"
#include "core/messages.h"
#include "core/settingsstore.h"
#include "data/datasource.h"
#include "data/libdm.h"
#include "data/passwords.h"
#include "data/query.h"
#include "data/table.h"
#include "data/transaction.h"

QString ensureParametersRow() {
    Table tbPara(QStringLiteral("dbo.lib_canshub"));
    tbPara.open();
    QString folder;
    // A row is added only when the table is empty. Otherwise the first row's cs_bkpath is
    // returned, trimmed.
    if (tbPara.isEmpty()) {
        Messages::info(QStringLiteral("提示信息"),
                       QStringLiteral("有关参数没有设定，请先在'参数设置'中修改"));
        folder = defaultBackupFolder();
        tbPara.append({{QStringLiteral("cs_bkpath"), folder}});
        tbPara.post();
    } else {
        folder = tbPara.value(0, QStringLiteral("cs_bkpath")).toString().trimmed();
    }
    tbPara.close();
    return folder;
}

void ensureSystemAccount() {
    Table tbUser(QStringLiteral("dbo.lib_user"));
    tbUser.setFilterText(QStringLiteral("us_code = 'system'"));
    tbUser.open();
    if (!tbUser.isEmpty()) return;
    // A SYSTEMPASS value in the settings store takes precedence. The built-in default is used only
    // when that value is empty, and either password is stored hashed.
    QString password = SettingsStore().value(QStringLiteral("SYSTEMPASS"));
    if (password.isEmpty()) password = QLatin1String(kDefaultSystemPassword);
    // The user row and its right row are both posted between the Transaction's creation and its
    // single commit.
    Transaction transaction;
    tbUser.append({{QStringLiteral("us_code"), QStringLiteral("system")},
                   {QStringLiteral("us_pass"), Passwords::hash(password)},
                   {QStringLiteral("us_name"), QStringLiteral("系统管理员")},
                   {QStringLiteral("us_sign"), QStringLiteral("1")},
                   {QStringLiteral("us_cdate"), Clock::today()}});
    tbUser.post();
    Table tbRight(QStringLiteral("dbo.lib_right"));
    tbRight.open();
    tbRight.append({{QStringLiteral("rg_code"), QStringLiteral("system")},
                    {QStringLiteral("rg_menucode"), 9900}});
    tbRight.post();
    transaction.commit();
}

void ensureSearchIndexes() {
    // On other dialects, "if not exists" makes a repeated start harmless.
    if (TLibDM::dialect().kind() == Dialect::Kind::TransactSql) return;
    for (const char* column : {"bm_bookno", "bm_bookid"})
        execSql({QStringLiteral("create index if not exists IX_lib_bianma_%1_upper")
                     .arg(QLatin1String(column).mid(3)),
                 QStringLiteral("on lib_bianma (upper(%1))").arg(QLatin1String(column))});
}
