#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class ImportError;

// One sheet of a catalogue file, read row by row from the start: every
// row a list of cell texts. Readers stream, so a file of any length takes
// the same memory. A file that cannot be read further throws ImportError.
class RowReader {
public:
    virtual ~RowReader() = default;
    // The next row; false at the end.
    virtual bool next(QStringList& row) = 0;
    // How far the reader is, in bytes of the file, for a progress bar.
    virtual qint64 position() const = 0;
    virtual qint64 size() const = 0;
    // The row number (counting from 1) of the row next() gave last.
    virtual int rowNumber() const = 0;
    // What the reader found out about the file ("UTF-8, 逗号分隔"), to show.
    virtual QString description() const = 0;
    // The bytes read so far, hashed: a file read again to its end gives the
    // same digest unless it was changed in between.
    virtual QByteArray digest() const = 0;
    // Whether every row has a cell for every column (CSV), so a row with
    // fewer is ragged; a spreadsheet leaves trailing empty cells out.
    virtual bool fixedWidth() const = 0;
    // Whether a text cell that begins with an apostrophe and then = + - or @
    // was written so by an export (CSV), to keep spreadsheets from running it.
    virtual bool guardsFormulas() const = 0;
    // The encoding and separator a rejects file of this file is written in.
    virtual QString encoding() const = 0;
    virtual QChar separator() const = 0;
};

// How to read a file; empty values are detected.
struct ReadOptions {
    QString encoding;  // CSV: a TextEncoding name
    QChar separator;   // CSV: ',' ';' or '\t'
    QString sheet;     // XLSX: the sheet's name; empty: the first
};

// The refusal of a file that was written to while a reader read it.
ImportError changedWhileRead(const QString& path);

// The reader for a file by its extension: .csv and .txt (CSV), .xlsx.
// Throws ImportError for a file that cannot be opened or a format we do
// not read (.xls asks for XLSX or CSV).
std::unique_ptr<RowReader> openRowReader(const QString& path, const ReadOptions& options);
