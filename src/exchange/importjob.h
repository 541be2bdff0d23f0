#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/globals.h"
#include "exchange/mapping.h"
#include "exchange/rowreader.h"

// What the operator chose for an import.
struct ImportOptions {
    QString itemsPath;
    ReadOptions itemsRead;
    // Empty: recognised from the header.
    ColumnMapping itemMapping;
    QString programmesPath;  // empty: no programmes
    // The items' workbook itself: without a sheet named, the sheet after
    // the items' sheet.
    ReadOptions programmesRead;
    ColumnMapping programmeMapping;
    // The programmes' key column holds the item's standard number rather
    // than the file's own item number.
    bool programmeKeyIsBookid = false;
    // Duplicates of items in the database or earlier in the file: added
    // anyway, or skipped.
    bool addDuplicates = false;
    // Media type names the file uses that lib_jiezhilx lacks, which the
    // operator agreed to add as new types.
    QStringList newTypes;
    int previewRows = 100;
};

// A cell of the preview that fails a rule, and why.
struct CellFailure {
    int column;  // of the file
    QString reason;
};

enum class Duplicate { None, InDatabase, InFile };

// One row of the file as it will be stored (by ItemColumn or
// ProgrammeColumn: the value written), with its failures.
struct PreviewRow {
    int rowNumber = 0;
    QStringList cells;  // the file's cells
    QHash<int, QString> stored;
    QList<CellFailure> failures;
    QStringList warnings;  // characters GBK lacks: stored, printed as '?'
    QStringList notes;     // a record's fields left out or texts cut
    Duplicate duplicate = Duplicate::None;
    bool accepted() const { return failures.isEmpty(); }
};

struct SheetTotals {
    QString description;  // how the file was read ("GBK编码，逗号分隔")
    QStringList header;
    ColumnMapping mapping;
    QList<PreviewRow> firstRows;
    int rows = 0;
    int toAdd = 0;
    int rejected = 0;
    QMap<QString, int> rejectedByReason;
    int withGbkLacking = 0;
    // Records with fields the MARC mapping does not take, or texts cut.
    int withUnmapped = 0;
    QString rejectsPath;  // after a run: where the rejected rows went ("" when none)
};

struct ImportSummary {
    SheetTotals items;
    SheetTotals programmes;
    int duplicatesInDatabase = 0;
    int duplicatesInFile = 0;
    int duplicatesSkipped = 0;
    // Type names the file uses that lib_jiezhilx lacks and the operator
    // has not agreed to add: those rows are rejected.
    QStringList unknownTypes;
    int typesAdded = 0;
    bool written = false;
};

// Progress of a pass: done and total in bytes of the file; false cancels.
using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

// The import of one file of items (and perhaps one of their programmes):
// the mapping turns its rows into item values, the item rules check them,
// preview() says what would happen and run() stores every accepted row in
// one transaction. A file that cannot be imported as a whole throws
// ImportError before anything is written; the database refusing throws
// DbError after everything was rolled back; ImportCancelled likewise.
class ImportJob {
public:
    explicit ImportJob(ImportOptions options);
    ~ImportJob();

    // Reads the files through and checks every row; writes nothing.
    ImportSummary preview(const ImportProgress& progress = {});
    // Reads the files once more, checking every row as preview() does, then
    // writes: item codes from the counter as one block, every accepted row
    // and its programmes in one transaction, and the rejected rows into
    // <name>.rejects.csv beside each file. After a preview() on this job, a
    // file changed since is refused.
    ImportSummary run(const LoginRecord& cataloguer, const QDate& today,
                      const ImportProgress& progress = {});

private:
    struct Pass;
    ReadOptions programmesReadOptions() const;
    ImportSummary pass(bool write, const LoginRecord& cataloguer, const QDate& today,
                       const ImportProgress& progress);

    ImportOptions options_;
    bool previewed_ = false;
    ImportSummary previewSummary_;
    QByteArray itemsDigest_;
    QByteArray programmesDigest_;
};

// The file beside path that takes its rejected rows: data.csv -> data.rejects.csv.
QString rejectsPathFor(const QString& path);
