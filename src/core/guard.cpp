#include "core/guard.h"

#include "core/dberror.h"
#include "core/messages.h"

bool guard(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const DbError& e) {
        Messages::showError(e.text());
    } catch (const InputError& e) {
        Messages::showError(e.text());
    } catch (const std::exception& e) {
        Messages::showError(QString::fromStdString(e.what()));
    }
    return false;
}
