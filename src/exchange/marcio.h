#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <memory>
#include <optional>

#include "exchange/marcrecord.h"

class StagedFile;

// Records to and from their bytes through YAZ. Nothing here knows what an
// item is: see marcmapping.h for that.
namespace Marc {

// The largest record ISO 2709 can hold: its length has five digits.
constexpr int kMaxIso2709Length = 99999;
// The largest field: its length in the directory has four digits.
constexpr int kMaxFieldLength = 9999;

// One record as ISO 2709 in UTF-8. Throws ImportError for a record longer
// than kMaxIso2709Length or a field longer than kMaxFieldLength.
QByteArray toIso2709(const MarcRecord& record);
// One record as a MARCXML <record> element.
QByteArray toMarcXml(const MarcRecord& record);
// A MARCXML collection holding the records given as toMarcXml made them.
QByteArray marcXmlCollection(const QByteArray& records);

// One ISO 2709 record from its bytes, its texts converted from charset
// (empty: the record's own: UTF-8 where its leader or its bytes say so, else
// MARC-8 for MARC 21 and GB 18030 for UNIMARC). Throws ImportError for a
// record YAZ cannot take apart or a character set it does not know.
MarcRecord fromIso2709(const QByteArray& bytes, const QString& charset = QString(),
                       QString* usedCharset = nullptr);
// Records of a MARCXML text, with or without a <collection> around them.
QList<MarcRecord> fromMarcXml(const QByteArray& xml);

// Whether a file's first bytes look like records: ISO 2709 (a leader's
// five digits) or MARCXML.
std::optional<MarcSyntax> syntaxOf(const QByteArray& start);

// Reads MARCXML as it arrives, one record at a time.
class XmlRecords {
public:
    void addData(const QByteArray& bytes) { xml_.addData(bytes); }
    // The next complete record; false when the text read so far holds no
    // further one. Throws ImportError for a text that is not well formed.
    bool next(MarcRecord& record, bool atEnd);
    // The comments inside the record next() gave last.
    const QStringList& comments() const { return comments_; }

private:
    QXmlStreamReader xml_;
    MarcRecord current_;
    MarcField field_;
    int open_ = 0;  // elements begun and not yet ended
    bool started_ = false;
    QString text_;
    QStringList comments_;
    char code_ = 0;
    bool inRecord_ = false;
};

// A file of records in either syntax, read from the start in blocks.
class FileReader {
public:
    // Throws ImportError for a file that cannot be opened or holds no
    // records in either syntax.
    FileReader(const QString& path, const QString& charset);
    ~FileReader();

    // The next record; false at the end. Throws ImportError for a record
    // that is broken (cut short, wrong length, a directory past its end).
    bool next(MarcRecord& record);
    MarcSyntax syntax() const { return syntax_; }
    qint64 position() const { return consumed_; }
    qint64 size() const { return size_; }
    int recordNumber() const { return recordNumber_; }
    QByteArray digest() const { return hash_.result(); }
    // The character set of the last ISO 2709 record read ("utf-8", "marc8"...).
    QString charset() const { return usedCharset_; }

private:
    bool fill();
    bool nextIso2709(MarcRecord& record);

    QString path_;
    QFile file_;
    QString charset_;
    QString usedCharset_ = QStringLiteral("utf-8");
    MarcSyntax syntax_ = MarcSyntax::Iso2709;
    QByteArray buffer_;
    qsizetype start_ = 0;  // where the unread part of buffer_ begins
    qint64 consumed_ = 0;
    qint64 size_ = 0;
    int recordNumber_ = 0;
    bool ended_ = false;
    XmlRecords xml_;
    QCryptographicHash hash_{QCryptographicHash::Sha1};
};

// A file of records being written: beside its target until commit().
class FileWriter {
public:
    // Throws ImportError.
    FileWriter(const QString& path, MarcSyntax syntax);
    ~FileWriter();
    void write(const MarcRecord& record);
    void commit();

private:
    void put(const QByteArray& bytes);

    MarcSyntax syntax_;
    std::unique_ptr<StagedFile> file_;
};

}  // namespace Marc
