#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "exchange/marcrecord.h"

// What to export and how. The selection is that of the reports: the
// statement lines after "from", each "where ..." or "  and ...", as the
// report dialogs and the command line build them (none: every item).
struct ExportOptions {
    enum class Format { Csv, Xlsx, Marc };
    QString path;
    Format format = Format::Csv;
    // CSV: TextEncoding::kUtf8 (with a byte order mark) or TextEncoding::kGbk.
    QString encoding;
    QStringList conditionLines;
    // Marc: one record per item, its programmes in it.
    MarcFlavour marcFlavour = MarcFlavour::Marc21;
    MarcSyntax marcSyntax = MarcSyntax::Iso2709;
};

struct ExportResult {
    int items = 0;
    int programmes = 0;
    QString itemsPath;
    QString programmesPath;  // CSV: the second file; XLSX: the workbook itself
    int replaced = 0;        // characters GBK lacks, written as '?'
};

// Writes the selected items, in code order, with every field the record
// panel shows plus 编号, 录入时间 and 编目人, under the record panel's
// captions, and their programmes (a second sheet, or a second CSV file
// <name>.programmes.csv) keyed by 编号: what the import reads back. Each
// file is written beside its target and takes its place when complete.
// progress gets the rows written so far and may cancel (false). Throws
// ImportError (a file that cannot be written), DbError, ImportCancelled.
ExportResult exportCatalogue(const ExportOptions& options,
                             const std::function<bool(int rows)>& progress = {});

// The selected items as a file of MARC records (marcexport.cpp).
ExportResult exportMarc(const ExportOptions& options,
                        const std::function<bool(int rows)>& progress);

// The programmes file that goes with an exported CSV file.
QString programmesPathFor(const QString& itemsPath);
