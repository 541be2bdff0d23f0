#pragma once

#include <QString>
#include <stdexcept>

// A file that cannot be imported as a whole (empty, binary, undecodable,
// ragged, changed while read, no column recognised...), or an output file
// that cannot be written. The text says what and where, for the operator.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// The operator cancelled; nothing was written.
class ImportCancelled : public std::runtime_error {
public:
    ImportCancelled() : std::runtime_error("import cancelled") {}
};
