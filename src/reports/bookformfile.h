#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

#include "data/sqltext.h"

class QWidget;

// The book-form catalogue as a plain text file: the entries of a selection,
// in GBK with CR LF line ends, no header and no trailer.
class BookFormFile {
public:
    struct Written {
        int entries = 0;
        int replaced = 0;  // characters GBK lacks, written as "?"
    };

    // Writes the entries of selection to fileName, replacing a file of that
    // name only once every entry is written: a failure leaves no file behind
    // (and an older file of that name as it was). Throws FileError or DbError.
    static Written write(const QString& fileName, const SqlText& selection);
};

// A file that could not be created or written; the text names the file and
// the reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// The name chosen in the save dialog, checked and completed: surrounding
// blanks removed; empty, or naming a folder (ending with "\" or "/"), gives
// an empty result; a name without an extension gets defaultSuffix when one
// is given.
QString checkedFileName(const QString& chosen, const QString& defaultSuffix);

inline constexpr char kBadFileName[] = "请输入正确的文件名！";

// The file commands of the book-form dialog and the catalogue screen:
// runs the save dialog (cancel: nothing happens), refuses a bad name with
// "请输入正确的文件名！", calls beforeWrite (where the caller sets the report
// date range and the hand-over text) and writes the selection these give.
// Failures and replaced characters are told to the operator.
void saveBookFormFile(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                      const std::function<void()>& beforeWrite);
