/*
 * Presents a MARC file as rows of the import table: a header row first, then one row per record
 * for the item sheet, or one per programme for the programme sheet. The constructor maps
 * record-type letters to media types from the database and reads the first record ahead to learn
 * the file's flavour. readRecord hands that record out before reading on. next converts records
 * with itemOf, buffers the rows they yield and fits texts to column widths, noting each cut.
 */
#include "exchange/marcrowreader.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>

#include "core/gbk.h"
#include "data/mediarecordtype.h"
#include "data/query.h"
#include "exchange/mapping.h"
#include "exchange/rowrules.h"
#include "exchange/textencoding.h"

namespace {

using C = ItemColumn;
using P = ProgrammeColumn;

// The programme list's editor takes this much of a title and a link.
constexpr int kProgrammeTextWidth = 80;

// The header captions follow this order and itemRow builds its cells in the same order, so the two
// must change together.
const QList<C> kItemColumns = {C::FileKey,     C::Bookid,  C::Name,  C::Bookno,  C::Jiezhi,
                               C::Author,      C::Publish, C::Pdate, C::Number,  C::Price,
                               C::RunningTime, C::Subject, C::Link,  C::Summary, C::Unmapped};
const QList<P> kProgrammeColumns = {P::ItemKey, P::Order, P::Title, P::RunningTime, P::Link};

// A text cut to its column's width, the cut noted.
QString fitted(const QString& text, int width, const QString& caption, QStringList& notes) {
    // A width of zero or less means no limit. The note gives the kept and original lengths as
    // Gbk::length counts them.
    if (width <= 0) return text;
    const Gbk::Fitted fit = Gbk::fit(text, width);
    if (fit.cut)
        notes << QStringLiteral("%1超长，已截断为%2字节（原有%3字节）")
                     .arg(caption)
                     .arg(Gbk::length(fit.kept))
                     .arg(Gbk::length(text));
    return fit.kept;
}

}  // namespace

MarcRowReader::MarcRowReader(const QString& path, const ReadOptions& options)
    : file_(path, options.encoding), programmes_(options.sheet == kProgrammesSheet) {
    Query q;
    q.setSql(QStringLiteral("select * from lib_jiezhilx order by jz_id"));
    q.open();
    const bool stored = q.raw().record().contains(QStringLiteral("jz_marc"));
    for (; !q.eof(); q.next()) {
        const QString name = q.text(QStringLiteral("jz_type"));
        // A type's letter comes from its jz_marc value when that column exists, otherwise from its
        // name alone. Since rows are ordered by jz_id, the first type of each letter is kept, as
        // "id:name".
        const char kind =
            MediaRecordType::of(stored ? q.value(QStringLiteral("jz_marc")) : QVariant(), name);
        if (!typeByKind_.contains(kind))
            typeByKind_.insert(kind,
                               QString::number(q.value(QStringLiteral("jz_id")).toLongLong()) +
                                   QLatin1Char(':') + name);
    }
    q.close();
    // The first record is read here for description; pending_ makes readRecord return it rather
    // than read past it.
    pending_ = file_.next(record_);
    if (pending_) firstFlavour_ = flavourOf(record_);
}

MarcRowReader::~MarcRowReader() = default;

bool MarcRowReader::isMarcFile(const QString& path) {
    QFile file(path);
    // Only the first 1024 bytes are inspected, and a file that cannot be opened counts as not
    // MARC.
    return file.open(QIODevice::ReadOnly) && Marc::syntaxOf(file.read(1024)).has_value();
}

QString MarcRowReader::description() const {
    return QStringLiteral("%1记录，%2，%3")
        .arg(firstFlavour_ == MarcFlavour::Marc21 ? QStringLiteral("MARC 21")
                                                  : QStringLiteral("CNMARC"),
             file_.syntax() == MarcSyntax::Iso2709 ? QStringLiteral("ISO 2709")
                                                   : QStringLiteral("MARCXML"),
             file_.syntax() == MarcSyntax::Iso2709 ? file_.charset().toUpper()
                                                   : QStringLiteral("UTF-8"));
}

QString MarcRowReader::encoding() const {
    // Record texts are already held in Unicode, so rows are offered as UTF-8 whatever the file's
    // charset.
    return TextEncoding::kUtf8;
}

bool MarcRowReader::readRecord() {
    if (pending_) {
        pending_ = false;
        return true;
    }
    return file_.next(record_);
}

bool MarcRowReader::next(QStringList& row) {
    if (!headerGiven_) {
        headerGiven_ = true;
        row.clear();
        if (programmes_)
            for (const P column : kProgrammeColumns) row << programmeColumnName(column).caption;
        else
            for (const C column : kItemColumns) row << itemColumnName(column).caption;
        return true;
    }
    // In programme mode a record without programmes adds no rows, so the loop reads on; false
    // comes only when the file has no records left.
    while (ready_.isEmpty()) {
        if (!readRecord()) return false;
        const int number = file_.recordNumber();
        const MarcReading reading = itemOf(record_);
        if (!programmes_) {
            ready_ << itemRow(reading, number);
            break;
        }
        int order = 0;
        for (const MarcItem::Programme& p : reading.item.programmes) {
            QStringList notes;
            ready_ << QStringList{
                QString::number(number), QString::number(++order),
                fitted(p.title, kProgrammeTextWidth, QStringLiteral("节目标题"), notes),
                p.runningTime,
                fitted(p.link, kProgrammeTextWidth, QStringLiteral("节目链接网址"), notes)};
        }
    }
    // A new record is read only after the buffer empties, so for programme rows this is the number
    // of the record they came from.
    rowNumber_ = file_.recordNumber();
    row = ready_.takeFirst();
    return true;
}

QStringList MarcRowReader::itemRow(const MarcReading& reading, int number) const {
    const MarcItem& item = reading.item;
    QStringList notes;
    const auto cell = [&notes](ItemField field, const QString& text) {
        const C column = itemColumnOf(field);
        return fitted(text, itemFieldWidth(field), itemColumnName(column).caption, notes);
    };
    // A media type named in the record wins. Otherwise the type found for its record-type letter
    // is used, or an empty cell when none was found.
    const QString type =
        !item.mediaType.isEmpty() ? item.mediaType : typeByKind_.value(item.recordType);
    QStringList row{QString::number(number),
                    cell(ItemField::Bookid, item.bookid),
                    cell(ItemField::Name, item.name),
                    cell(ItemField::Bookno, item.bookno),
                    type,
                    cell(ItemField::Author, item.author),
                    cell(ItemField::Publish, item.publish),
                    cell(ItemField::Pdate, item.pdate),
                    item.number,
                    item.price,
                    item.runningTime,
                    cell(ItemField::Subject, item.subject),
                    cell(ItemField::Link, item.link),
                    item.summary};
    // Unmapped fields are listed after any cut notes, all joined into the last column.
    if (!reading.unmapped.isEmpty())
        notes << QStringLiteral("未对应的字段：") + reading.unmapped.join(QLatin1Char(' '));
    row << notes.join(QStringLiteral("；"));
    return row;
}
