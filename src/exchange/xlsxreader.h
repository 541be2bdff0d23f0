#pragma once

#include <QDateTime>
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>

#include "exchange/rowreader.h"

// One sheet of an XLSX workbook: the zip container opened with minizip
// (the library libxlsxwriter writes it with), the sheet's XML unpacked and
// parsed block by block. Shared strings are looked up; a number in a
// date format (a spreadsheet date cell) becomes yyyy-mm-dd; empty cells
// between filled ones keep their columns.
class XlsxReader : public RowReader {
public:
    XlsxReader(const QString& path, const ReadOptions& options);
    ~XlsxReader() override;

    bool next(QStringList& row) override;
    qint64 position() const override;
    qint64 size() const override { return size_; }
    int rowNumber() const override { return rowNumber_; }
    QString description() const override;
    QByteArray digest() const override { return digest_; }
    bool fixedWidth() const override { return false; }
    bool guardsFormulas() const override { return false; }
    QString encoding() const override;
    QChar separator() const override { return QLatin1Char(','); }

    // The sheet names of a workbook, in their order.
    static QStringList sheetNames(const QString& path);

    // A spreadsheet day number as yyyy-mm-dd (days since 1899-12-30).
    static QString dateFromSerial(double serial);

private:
    QString path_;
    QString sheet_;
    bool feed();
    // After the sheet's rows: the rest of the sheet unpacked, so its check
    // sum is compared, and the file as it was when it was opened.
    void finish();
    // A failure to read further: the file changed, or it is no workbook.
    [[noreturn]] void unreadable(const QString& why) const;

    struct Zip;
    std::unique_ptr<Zip> zip_;
    qint64 unpacked_ = 0;
    qint64 unpackedSize_ = 0;
    QXmlStreamReader xml_;
    QStringList sharedStrings_;
    QList<bool> dateStyles_;  // by cell style index
    qint64 size_ = 0;
    QDateTime modified_;
    bool finished_ = false;
    QByteArray digest_;
    int rowNumber_ = 0;
    int nextRow_ = 1;  // the sheet's row number the next row stands for
    QStringList pendingRow_;
    int pendingRowNumber_ = 0;
    // The row and cell being read.
    QStringList cells_;
    int cellRow_ = 0;
    bool inRow_ = false;
    bool inValue_ = false;
    bool inPhonetic_ = false;
    QString type_, ref_, value_;
    int style_ = 0;
};
