/*
 * Reads one lib_user row per call, by its code, and judges a login or a typed password against it.
 * checkLogin also stores a fresh hash once the typed password verifies and Passwords flags the
 * stored value for a rehash. grantedCodes lists the account's menu codes from lib_right.
 */
#include "data/account.h"

#include "data/passwords.h"
#include "data/query.h"
#include "data/sqltext.h"
#include "data/table.h"

namespace {

struct StoredAccount {
    bool found = false;
    QString code;
    QString name;
    QString password;
    QString sign;
};

// The row is read afresh on every call. When no row matches, found stays false and every text
// stays empty.
StoredAccount readAccount(const QString& code) {
    Query qrUser;
    qrUser.setSql(QStringLiteral("select * from lib_user where us_code=") + sqlQuote(code));
    qrUser.open();
    StoredAccount account;
    if (qrUser.eof()) return account;
    account.found = true;
    account.code = qrUser.text(QStringLiteral("us_code"));
    account.name = qrUser.text(QStringLiteral("us_name"));
    account.password = qrUser.text(QStringLiteral("us_pass"));
    account.sign = qrUser.text(QStringLiteral("us_sign"));
    return account;
}

}  // namespace

LoginCheck checkLogin(const QString& code, const QString& typedPassword) {
    const StoredAccount account = readAccount(code);
    LoginCheck check;
    // A LoginCheck left at its defaults is NoSuchUser, with empty code and name.
    if (!account.found) return check;
    if (!Passwords::verify(account.password, typedPassword)) {
        check.outcome = LoginOutcome::WrongPassword;
        return check;
    }
    // The rehash comes before the disabled test, so a disabled account with the right password
    // still has its stored value replaced. A DbError from storePassword leaves checkLogin with no
    // outcome.
    if (Passwords::needsRehash(account.password)) storePassword(account.code, typedPassword);
    // Only the exact text "0" disables an account; any other sign value, an empty one included, is
    // accepted.
    if (account.sign == QLatin1String("0")) {
        check.outcome = LoginOutcome::Disabled;
        return check;
    }
    check.outcome = LoginOutcome::Accepted;
    check.code = account.code;
    check.name = account.name;
    return check;
}

bool passwordMatches(const QString& code, const QString& typedPassword) {
    const StoredAccount account = readAccount(code);
    return account.found && Passwords::verify(account.password, typedPassword);
}

void storePassword(const QString& code, const QString& newPassword) {
    execSql({QStringLiteral("update lib_user set us_pass=") +
             sqlQuote(Passwords::hash(newPassword)) + QStringLiteral(" where us_code=") +
             sqlQuote(code)});
}

// Every lib_right row whose rg_code matches adds its rg_menucode, in row order. Duplicates are
// kept.
QList<int> grantedCodes(const QString& code) {
    Table tbRight(QStringLiteral("dbo.lib_right"));
    tbRight.setFilterText(QStringLiteral("rg_code = ") + sqlQuote(code));
    tbRight.open();
    QList<int> codes;
    for (int row = 0; row < tbRight.rowCount(); ++row)
        codes << tbRight.value(row, QStringLiteral("rg_menucode")).toInt();
    tbRight.close();
    return codes;
}
