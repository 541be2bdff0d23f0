#pragma once

#include <QString>
#include <QStringList>

#include "core/stagedfile.h"

// A CSV file written beside its target (a StagedFile) and put in its place
// by commit(), so an interrupted or failed write never leaves a file that
// looks complete. Fields are quoted when they hold the separator, a quote or a
// line break; lines end with CR LF, as spreadsheets write them.
class CsvWriter {
public:
    // encoding: a TextEncoding name; a UTF-8 file starts with a byte order
    // mark when utf8Bom is set (spreadsheet programs then read Chinese).
    CsvWriter(const QString& path, const QString& encoding, QChar separator = QLatin1Char(','),
              bool utf8Bom = true);

    // Throws ImportError naming the file when it cannot be written (a full
    // disk, no right to the folder).
    void writeRow(const QStringList& fields);
    void commit();
    // Characters the encoding lacks, written as '?'.
    int replaced() const { return replaced_; }
    QString path() const { return path_; }

private:
    QString path_;
    QString encoding_;
    QChar separator_;
    StagedFile file_;
    int replaced_ = 0;
};

// A text a spreadsheet would run as a formula (it begins with = + - or @,
// perhaps after quotes) gets a leading apostrophe, which spreadsheets show
// as text; unneutralised() takes it off again on import.
QString neutralised(const QString& text);
QString unneutralised(const QString& text);
