#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The per-machine settings key "SOFTWARE\CorvaneSoft\Media": the registry on
// Windows, an INI file elsewhere (/etc/xdg/CorvaneSoft/Media.ini). The
// environment variable LANYI_SETTINGS names another INI file instead.
class SettingsStore {
public:
    SettingsStore();

    QString location() const { return path_; }
    bool keyExists() const;
    // A value that is missing reads as empty text.
    QString value(const QString& name) const;
    bool contains(const QString& name) const;
    // Writes all values or none; false when the store cannot be written.
    // The file holds the database login, so only its owner may read it.
    bool write(const QList<QPair<QString, QString>>& values) const;

private:
    QString path_;
};
