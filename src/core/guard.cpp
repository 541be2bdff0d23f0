/*
 * Runs a command handler and turns any exception it throws into the general error display and a
 * false result.
 */
#include "core/guard.h"

#include "core/dberror.h"
#include "core/dbfailure.h"
#include "core/log.h"
#include "core/messages.h"

bool guard(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const DbError& e) {
        qCWarning(lcDb).noquote() << "command ended by a database error:" << e.text();
        Messages::showError(dbFailureText(e.text(), e.nativeCode()));
    } catch (const InputError& e) {
        // Input errors are shown without a log line. Database errors and other errors are logged
        // first.
        Messages::showError(e.text());
    } catch (const std::exception& e) {
        qCWarning(lcUi).noquote() << "command ended by an error:" << e.what();
        Messages::showError(QString::fromStdString(e.what()));
    }
    return false;
}
