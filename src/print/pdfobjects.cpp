/*
 * Writes a PDF file in one pass. reserve hands out object numbers before the bodies exist. Each
 * object records its byte offset when written, and finish builds the cross-reference table and
 * trailer from those offsets.
 */
#include "print/pdfobjects.h"

#include <zlib.h>

#include <QIODevice>
#include <charconv>
#include <cmath>
#include <cstdio>

PdfObjects::PdfObjects(QIODevice& out) : out_(out) {
    // The comment's high bytes tell file tools that the file is binary.
    put(QByteArrayLiteral("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"));
}

int PdfObjects::reserve() {
    offsets_.append(-1);
    // Numbers start at 1, because entry 0 of the cross-reference table is the free head.
    return int(offsets_.size());
}

void PdfObjects::put(const QByteArray& bytes) {
    // A failed write shows when the file is committed.
    out_.write(bytes);
    // offset_ counts the bytes handed to out, which gives each object's position for the table.
    offset_ += bytes.size();
}

void PdfObjects::write(int object, const QByteArray& body) {
    offsets_[object - 1] = offset_;
    QByteArray bytes = QByteArray::number(object) + " 0 obj\n";
    bytes += body;
    bytes += "\nendobj\n";
    put(bytes);
}

void PdfObjects::writeStream(int object, const QByteArray& entries, const QByteArray& data) {
    // compressBound is the worst case for this input size; truncate then cuts the buffer to the
    // size compress2 reports.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    // The fastest level: content streams are mostly numbers and glyph codes,
    // which it packs nearly as well as the default at a fraction of the time.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 1);
    packed.truncate(qsizetype(size));
    QByteArray body = "<<" + entries + "/Filter/FlateDecode/Length " +
                      QByteArray::number(packed.size()) + ">>\nstream\n";
    body += packed;
    body += "\nendstream";
    write(object, body);
}

void PdfObjects::finish(int catalog, int info) {
    const qint64 table = offset_;
    // Size counts object 0 as well, so three objects give 4.
    QByteArray bytes =
        "xref\n0 " + QByteArray::number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[24];
    for (const qint64 offset : offsets_) {
        // Each entry is 20 bytes, as the format requires: a ten-digit offset, generation 00000,
        // "n", then a space and a newline.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        bytes += entry;
    }
    bytes += "trailer\n<</Size " + QByteArray::number(offsets_.size() + 1) + "/Root " +
             QByteArray::number(catalog) + " 0 R/Info " + QByteArray::number(info) +
             " 0 R>>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    put(bytes);
}

void PdfObjects::appendNumber(QByteArray& to, double value) {
    // The value is rounded to hundredths and trailing zeros are dropped. 12.5 gives "12.5", 3.0
    // gives "3", 0.05 gives "0.05" and -1.256 gives "-1.26". -0.004 rounds to 0 and prints "0"
    // without a sign.
    long long hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        to += '-';
        hundredths = -hundredths;
    }
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, hundredths / 100).ptr;
    to.append(digits, end - digits);
    const int fraction = int(hundredths % 100);
    if (fraction == 0) return;
    to += '.';
    to += char('0' + fraction / 10);
    if (fraction % 10) to += char('0' + fraction % 10);
}

QByteArray PdfObjects::textString(const QString& text) {
    QByteArray bytes("<FEFF");
    // Each UTF-16 code unit, surrogates included, becomes four hex digits padded with zeros.
    for (const QChar c : text) bytes += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return bytes + '>';
}
