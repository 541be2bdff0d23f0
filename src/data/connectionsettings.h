#pragma once

#include <QString>

// What the settings store says about the database to connect to. The login
// name and password are stored digit-encoded and held here decoded; they are
// never shown or logged.
struct ConnectionSettings {
    QString dataSourceName;
    QString userName;
    QString password;
};

// Reads ODBCNAME, USERNAME and PASSWORD. Without a settings store, or with a
// store that holds other values only (the input method, the school name), the
// data source is the built-in default name; an empty ODBCNAME stays empty.
ConnectionSettings readConnectionSettings();
