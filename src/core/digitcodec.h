#pragma once

#include <QString>
#include <stdexcept>

// The encoding of the database login name and password in the settings
// store: each byte of the text (GBK) becomes four digits from {0,3,4,7}.
QString EncodeDigits(const QString& text);

// Whether DecodeDigits gives the text back: the encoding goes through GBK,
// and a character GBK lacks would come back as "?".
bool FitsDigitEncoding(const QString& text);

// Inverse of EncodeDigits. A length that is not a multiple of four gives
// empty text; a character that is not a decimal digit throws.
QString DecodeDigits(const QString& digits);

class DigitConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
