#pragma once

#include <QHash>
#include <QList>
#include <memory>

#include "exchange/marcio.h"
#include "exchange/marcmapping.h"
#include "exchange/rowreader.h"

// A file of MARC records read as the import reads a sheet: a header of the
// record panel's captions, then one row per record (编号 is the record's
// place in the file). Read with the sheet kProgrammesSheet, the same file
// gives one row per programme instead, keyed by that 编号. Texts longer than
// their columns are cut on a whole character; the cut, and every field the
// mapping does not know, are said in the last column, 未对应的字段.
class MarcRowReader : public RowReader {
public:
    static inline const QString kProgrammesSheet = QStringLiteral("节目");

    // Throws ImportError; reads the media types (DbError).
    MarcRowReader(const QString& path, const ReadOptions& options);
    ~MarcRowReader() override;

    bool next(QStringList& row) override;
    qint64 position() const override { return file_.position(); }
    qint64 size() const override { return file_.size(); }
    int rowNumber() const override { return rowNumber_; }
    QString description() const override;
    QByteArray digest() const override { return file_.digest(); }
    bool fixedWidth() const override { return true; }
    bool guardsFormulas() const override { return false; }
    QString encoding() const override;
    QChar separator() const override { return QLatin1Char(','); }

    // Whether a file holds MARC records (by its first bytes).
    static bool isMarcFile(const QString& path);

private:
    bool readRecord();
    QStringList itemRow(const MarcReading& reading, int number) const;

    Marc::FileReader file_;
    bool programmes_;
    bool headerGiven_ = false;
    bool pending_ = false;  // record_ was read ahead and not yet given
    MarcRecord record_;
    MarcFlavour firstFlavour_ = MarcFlavour::Marc21;
    QList<QStringList> ready_;
    int rowNumber_ = 0;
    QHash<char, QString> typeByKind_;  // the first media type of each record type
};
