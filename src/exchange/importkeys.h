#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "data/query.h"

// The keys an import has met, kept in a temporary table of the import's own
// connection so that its memory stays the same however long the file is:
// the keys of the catalogue's duplicate rule (the standard number without
// case, or without one the title) of the items in the database and of the
// file's rows so far, and which item each of the file's own item keys
// became, for the programmes that name it. Throws DbError.
class ImportKeys {
public:
    enum class Seen { No, InDatabase, InFile };
    struct Link {
        int code = 0;  // the item's code; 0: rejected, -1: skipped as a duplicate
        int rowNumber = 0;
    };

    ImportKeys();
    ~ImportKeys();
    ImportKeys(const ImportKeys&) = delete;
    ImportKeys& operator=(const ImportKeys&) = delete;

    // The duplicate rule's keys of every item in lib_bianma.
    void loadCatalogue();
    // Where an item's key was met before; the first time it is kept as the
    // file's.
    Seen addItem(const QString& bookid, const QString& name);
    // The file's key of an item (its own number or its standard number) and
    // what became of the item; a later row with the same key takes its place.
    void link(const QString& key, const Link& link);
    std::optional<Link> linked(const QString& key);

private:
    struct Row {
        int origin;
        Link link;
    };
    std::optional<Row> find(const QString& key);
    // False when the key was there already (and is left as it was).
    bool add(const QString& key, int origin, int code = 0, int rowNumber = 0);

    std::optional<std::pair<QString, std::optional<Link>>> lastLinked_;
    bool upsert_;
    QString table_;
    Query find_;
    Query add_;
    Query relink_;
};
