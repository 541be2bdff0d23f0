#include "core/guard.h"

#include "core/dberror.h"
#include "core/dbfailure.h"
#include "core/messages.h"

bool guard(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const DbError& e) {
        Messages::showError(dbFailureText(e.text(), e.nativeCode()));
    } catch (const InputError& e) {
        Messages::showError(e.text());
    } catch (const std::exception& e) {
        Messages::showError(QString::fromStdString(e.what()));
    }
    return false;
}
