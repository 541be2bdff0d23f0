#pragma once

#include <QString>

// Puts a backup in place of the database behind LibDB, for the day
// something went wrong. The backup is checked first, as after a backup.
// The embedded database keeps its current file as "<file>.before-restore"
// and takes the backup's copy in one rename; its connection is closed
// afterwards. PostgreSQL replaces every object with the dump's in one
// transaction. Returns one line saying what was done; on any error nothing
// is changed and DbError says why.
QString restoreDatabase(const QString& backupFile);

// The name the embedded database's current file is kept under.
QString beforeRestoreName(const QString& databaseFile);

// A restore killed part-way leaves its copies beside the embedded database;
// opening the database clears those that no restore is still writing.
void clearInterruptedRestore(const QString& databaseFile);
