#include "data/worktable.h"

#include "core/dberror.h"
#include "data/libdm.h"
#include "data/tablehold.h"

void withWorkTableHeld(const QString& table, const std::function<void()>& work) {
    // Others may still read the table, but none can fill it until this
    // transaction ends.
    withTableHeld({.table = table, .othersMayRead = true, .waitSeconds = TLibDM::lockWaitSeconds()},
                  work, [&table](const DbError& refused) {
                      throw DbError(
                          QStringLiteral("另一台工作站正在使用打印表 %1，请稍后再试。\n%2")
                              .arg(table, refused.text()),
                          refused.nativeCode());
                  });
}
