#pragma once

#include <QString>

// What a desk scanner sends: the text of a barcode, then Enter.
namespace ScanCodes {

// The item code a scanned text stands for (digits only, no larger than an
// item code can be); 0 when it is no item code.
int itemCode(const QString& scanned);

// A book's barcode (EAN-13 beginning 978 or 979 with a correct check digit)
// as the standard number field keeps ISBNs: a Chinese ISBN (978-7) in its
// hyphenated ten-digit form, as the catalogue has always written them
// (7-04-012345-6); any other as its thirteen digits. Empty when the text is no
// book barcode.
QString isbnFromEan13(const QString& scanned);

}  // namespace ScanCodes
