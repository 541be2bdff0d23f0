#pragma once

#include <QString>

#include "data/sqltext.h"
#include "print/reportjob.h"

// The book-form catalogue as a plain text file: the entries of a selection,
// in GBK with CR LF line ends, no header and no trailer.
class BookFormFile {
public:
    // Writes the entries of selection to fileName, replacing a file of that
    // name only once every entry is written: a failure leaves no file behind
    // (and an older file of that name as it was). Gives the entries written
    // (details) and the characters GBK lacks (replaced). Throws
    // ReportOutputError, naming the file and the reason, or DbError.
    static ReportWritten write(const QString& fileName, const SqlText& selection);
};

// The name chosen in the save dialog, checked and completed: surrounding
// blanks removed; empty, or naming a folder (ending with "\" or "/"), gives
// an empty result; a name without an extension gets defaultSuffix when one
// is given.
QString checkedFileName(const QString& chosen, const QString& defaultSuffix);
