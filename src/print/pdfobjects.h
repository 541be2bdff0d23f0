#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class QIODevice;

// The object layer of a PDF file: numbered objects written one after the
// other as they are ready, and the cross-reference table and trailer that
// find them. An object's number can be taken before the object is written
// (a page names its parent and its fonts long before they exist).
class PdfObjects {
public:
    // Writes the file's header to out.
    explicit PdfObjects(QIODevice& out);

    int reserve();
    // A whole object, its body given as written between "obj" and "endobj".
    void write(int object, const QByteArray& body);
    // A stream object: its dictionary entries (without Length and Filter)
    // and its data, compressed with Flate.
    void writeStream(int object, const QByteArray& entries, const QByteArray& data);
    // The cross-reference table and the trailer. Every reserved number must
    // have been written.
    void finish(int catalog, int info);

    // A real number as PDF writes it: at most two decimals, no exponent.
    static void appendNumber(QByteArray& to, double value);
    // Text for a PDF text string (a title): UTF-16 with its byte order mark, in hex.
    static QByteArray textString(const QString& text);

private:
    void put(const QByteArray& bytes);

    QIODevice& out_;
    qint64 offset_ = 0;
    QVector<qint64> offsets_;  // by object number - 1; -1 while only reserved
};
