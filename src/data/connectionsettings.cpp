#include "data/connectionsettings.h"

#include "core/dberror.h"
#include "core/digitcodec.h"
#include "core/settingsstore.h"
#include "data/datasource.h"

namespace {

// The decoding error would quote the stored digits, which are the password
// itself in a thin disguise; the error names the value only.
QString decoded(const SettingsStore& store, const QString& name) {
    try {
        return DecodeDigits(store.value(name).trimmed());
    } catch (const DigitConversionError&) {
        throw DbError(QStringLiteral("设置中的 %1 不是有效的数字编码").arg(name));
    }
}

}  // namespace

ConnectionSettings readConnectionSettings() {
    ConnectionSettings settings;
    settings.dataSourceName = QLatin1String(kDefaultDataSourceName);
    const SettingsStore store;
    if (!store.keyExists()) return settings;
    if (store.contains(QStringLiteral("ODBCNAME")))
        settings.dataSourceName = store.value(QStringLiteral("ODBCNAME")).trimmed();
    settings.userName = decoded(store, QStringLiteral("USERNAME"));
    settings.password = decoded(store, QStringLiteral("PASSWORD"));
    bool number = false;
    const int wait = store.value(QStringLiteral("LOCKWAIT")).trimmed().toInt(&number);
    if (number && wait > 0) settings.lockWaitSeconds = wait;
    return settings;
}
