#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QStringDecoder>

#include "exchange/rowreader.h"

struct csv_parser;

// A CSV file read in blocks: decoded from its encoding, split by libcsv
// (quoted fields, doubled quotes, line breaks inside quotes). A cell longer
// than kMaxCell, bytes that do not decode, or a file that changes while it
// is read stop the reading with ImportError.
class CsvReader : public RowReader {
public:
    static constexpr qint64 kMaxCell = 1024 * 1024;

    CsvReader(const QString& path, const ReadOptions& options);
    ~CsvReader() override;

    bool next(QStringList& row) override;
    qint64 position() const override { return position_; }
    qint64 size() const override { return size_; }
    int rowNumber() const override { return rowNumber_; }
    QString description() const override;

    QByteArray digest() const override { return hash_.result(); }
    bool fixedWidth() const override { return true; }
    bool guardsFormulas() const override { return true; }
    QString encoding() const override { return encoding_; }
    QChar separator() const override { return separator_; }

    // The separator of a file's first line: the most frequent of comma,
    // semicolon and tab outside quotes (comma when there is none).
    static QChar detectSeparator(const QString& start);

private:
    void readBlock();
    void addField(const char* text, size_t length);
    void endRow();
    QString where() const;

    QString path_;
    QFile file_;
    QString encoding_;
    QChar separator_;
    QStringDecoder decoder_;
    std::unique_ptr<csv_parser> parser_;
    QStringList row_;
    QList<QStringList> ready_;
    QCryptographicHash hash_{QCryptographicHash::Sha1};
    qint64 size_ = 0;
    qint64 position_ = 0;
    QDateTime modified_;
    int rowNumber_ = 0;
    bool ended_ = false;
    bool cellTooLong_ = false;

    friend void csvField(void*, size_t, void*);
    friend void csvRowEnd(int, void*);
};
