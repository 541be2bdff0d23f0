#pragma once

#include <QString>

// What the settings store says about the database to connect to. The login
// name and password are stored digit-encoded and held here decoded; they are
// never shown or logged.
struct ConnectionSettings {
    QString dataSourceName;
    QString userName;
    QString password;
    // How long a statement waits for a row or table another workstation
    // holds before it gives up, so that no screen waits without end.
    int lockWaitSeconds = 30;
};

// Reads ODBCNAME, USERNAME, PASSWORD and LOCKWAIT (whole seconds; a missing
// or unusable value keeps the default). Without a settings store, or with a
// store that holds other values only (the input method, the school name), the
// data source is the built-in default name; an empty ODBCNAME stays empty.
ConnectionSettings readConnectionSettings();
