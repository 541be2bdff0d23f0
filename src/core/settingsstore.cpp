/*
 * Reads and writes the machine-wide settings. On Windows, when no file is named, they live in the
 * system registry; otherwise they live in an INI file. Each call opens a new QSettings and closes
 * it again, so every read sees what is stored at that moment. The store's location is chosen once,
 * in the constructor.
 */
#include "core/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

#ifdef Q_OS_WIN
constexpr bool nativeRegistry = true;
#else
constexpr bool nativeRegistry = false;
#endif

bool useRegistry(const QString& path) {
    // An empty path means the registry, and only on Windows. Elsewhere the path is always set in
    // the constructor.
    return nativeRegistry && path.isEmpty();
}

// The caller owns the returned object.
QSettings* open(const QString& path) {
    if (useRegistry(path))
        return new QSettings(QSettings::NativeFormat, QSettings::SystemScope,
                             QStringLiteral("CorvaneSoft"), QStringLiteral("Media"));
    return new QSettings(path, QSettings::IniFormat);
}

}  // namespace

SettingsStore::SettingsStore() {
    const QString named = qEnvironmentVariable("LANYI_SETTINGS");
    if (!named.isEmpty()) {
        path_ = named;
    } else if (!nativeRegistry) {
        path_ = QSettings(QSettings::IniFormat, QSettings::SystemScope,
                          QStringLiteral("CorvaneSoft"), QStringLiteral("Media"))
                    .fileName();
    }
}

bool SettingsStore::keyExists() const {
    if (useRegistry(path_)) {
        std::unique_ptr<QSettings> s(open(path_));
        // For the registry, the key only counts as existing when it holds at least one value
        // directly under it.
        return !s->childKeys().isEmpty();
    }
    return QFileInfo::exists(path_);
}

QString SettingsStore::value(const QString& name) const {
    // Checked first, so reading from an absent store does not open QSettings on a missing file or
    // key.
    if (!keyExists()) return QString();
    std::unique_ptr<QSettings> s(open(path_));
    return s->value(name).toString();
}

bool SettingsStore::contains(const QString& name) const {
    if (!keyExists()) return false;
    std::unique_ptr<QSettings> s(open(path_));
    return s->contains(name);
}

bool SettingsStore::write(const QList<QPair<QString, QString>>& values) const {
    if (!useRegistry(path_)) {
        // Create the file owner-only before any secret goes into it.
        if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return false;
        QFile file(path_);
        if (!file.open(QIODevice::ReadWrite)) return false;
        file.close();
        // If the rights cannot be narrowed, nothing is written.
        if (!file.setPermissions(ownerOnly)) return false;
    }
    std::unique_ptr<QSettings> s(open(path_));
    if (!s->isWritable()) return false;
    for (const auto& [name, text] : values) s->setValue(name, text);
    s->sync();
    const bool written = s->status() == QSettings::NoError;
    // The rights are set again after sync, so the file ends up owner-only whatever state sync left
    // it in. Failure here is not reported.
    if (!useRegistry(path_)) QFile::setPermissions(path_, ownerOnly);
    return written;
}
