/*
 * Obtains the password for a command-line login, logs the account in and checks its rights,
 * keeping the result in globals().login. A password comes either from a file, accepted only when
 * the effective user owns it and group and others have no permission bits, or from the terminal
 * with echo off for one read. requireRight looks up the rights of the code that logIn stored, so
 * logIn has to succeed first.
 */
#include "cli/operatorlogin.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/exitcode.h"
#include "core/globals.h"
#include "data/account.h"

namespace CommandLine {

namespace {

// Echo off for its lifetime.
class QuietTerminal {
public:
    QuietTerminal() {
        // When stdin is not a terminal tcgetattr fails, and then neither the constructor nor the
        // destructor changes any setting.
        active_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards input typed ahead, so keys pressed before the prompt do not become
        // part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~QuietTerminal() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// Strips every trailing CR and LF, so a file saved with CRLF endings gives the same password;
// other blanks stay in the password.
QString withoutLineEnd(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

}  // namespace

QString readPasswordFile(const QString& path) {
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        throw FileError(QStringLiteral("密码文件“%1”不存在或不能读取").arg(path));
    if (status.st_uid != geteuid())
        throw LoginRefused(QStringLiteral("密码文件“%1”不属于当前用户，不予使用").arg(path));
    // Any group or other bit, whether read, write or execute, refuses the file; the message shows
    // the mode as four octal digits, e.g. 0640.
    if (status.st_mode & (S_IRWXG | S_IRWXO))
        throw LoginRefused(
            QStringLiteral("密码文件“%1”的权限为 %2，同组或其他用户也能读取，不予使用；"
                           "请执行 chmod 600 %1")
                .arg(path)
                .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0')));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("密码文件“%1”不能读取：%2").arg(path, file.errorString()));
    // Only the first line counts; an empty file gives an empty password.
    return withoutLineEnd(file.readLine());
}

QString readPasswordFromTerminal(const QString& code, QTextStream& err) {
    if (!isatty(STDIN_FILENO))
        throw UsageError(
            QStringLiteral(
                "--user %1: type the password at a terminal, or give --password-file FILE")
                .arg(code));
    err << QStringLiteral("用户 %1 的密码：").arg(code);
    err.flush();
    std::string line;
    {
        // Scoped so that echo is restored as soon as the line has been read.
        const QuietTerminal quiet;
        std::getline(std::cin, line);
    }
    // With echo off the user's Enter printed no newline; this ends the prompt line.
    err << Qt::endl;
    return withoutLineEnd(QByteArray::fromStdString(line));
}

void logIn(const QString& code, const QString& password) {
    // Cleared first so that a refused check leaves no earlier operator logged in.
    globals().login = {};
    const LoginCheck check = checkLogin(code, password);
    switch (check.outcome) {
        case LoginOutcome::Accepted:
            globals().login.code = check.code;
            globals().login.name = check.name;
            return;
        case LoginOutcome::NoSuchUser:
            throw LoginRefused(QStringLiteral("登录失败：没有此用户！"));
        case LoginOutcome::WrongPassword:
            throw LoginRefused(QStringLiteral("登录失败：密码错误！"));
        case LoginOutcome::Disabled:
            throw LoginRefused(QStringLiteral("登录失败：此用户已停用！"));
    }
}

void requireRight(const QList<int>& anyOf, const QString& task) {
    const QList<int> granted = grantedCodes(globals().login.code);
    for (const int right : anyOf)
        if (granted.contains(right)) return;
    QStringList codes;
    for (const int right : anyOf) codes << QString::number(right);
    const QString code = globals().login.code;
    // The operator is logged out before the refusal, so the login record no longer names them.
    globals().login = {};
    throw LoginRefused(QStringLiteral("用户 %1 没有%2的权限（需要功能代码 %3）")
                           .arg(code, task, codes.join(QStringLiteral(" 或 "))));
}

}  // namespace CommandLine
