#pragma once

#include <QList>
#include <QString>

// The operator accounts of lib_user as the login and the password change
// use them. Passwords are kept as argon2id hashes; a plain value from before
// hashing still logs in once and is then replaced by its hash.

enum class LoginOutcome { NoSuchUser, WrongPassword, Disabled, Accepted };

struct LoginCheck {
    LoginOutcome outcome = LoginOutcome::NoSuchUser;
    QString code;  // us_code and us_name, trimmed, when accepted
    QString name;
};

// Looks the code up and checks the password typed for it. An account whose
// usable flag is "0" is refused, but only once the password is right, so the
// answer tells nobody that a code exists. Throws DbError.
LoginCheck checkLogin(const QString& code, const QString& typedPassword);

// Whether the typed text is the password of the account. Throws DbError.
bool passwordMatches(const QString& code, const QString& typedPassword);
// Stores the hash of a new password for the account. Throws DbError.
void storePassword(const QString& code, const QString& newPassword);

// The function codes granted to the account (lib_right). Throws DbError.
QList<int> grantedCodes(const QString& code);
