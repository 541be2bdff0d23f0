#pragma once

#include <QString>

// A folder only its owner may enter: the program's data folder (the embedded
// database, its backups and the log hold password hashes and every record).
struct OwnerOnlyFolder {
    bool ready = false;  // it exists (made now or before)
    QString logLine;     // what was done to an existing folder's wider rights
};

// Makes folder, with any missing parents, with rights 0700. An existing
// folder that others may enter is narrowed to its owner when narrowExisting
// is set (the program's own folders), and left as it is otherwise (a folder
// an administrator chose).
OwnerOnlyFolder makeOwnerOnlyFolder(const QString& folder, bool narrowExisting);
