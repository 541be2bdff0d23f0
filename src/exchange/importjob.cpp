/*
 * Checks and imports an items file and an optional programmes file through one routine, pass(),
 * which previews when write is false and imports when it is true. Pass holds one run's state: the
 * media types loaded and planned, the shared ImportKeys that link programme rows to item rows, the
 * summary, and whether cells carry the export's formula guard. Items are read first; each row is
 * checked, counted and, when writing, staged or rejected. The programmes follow and are linked to
 * their items by key. A preview records file digests that run() compares against.
 */
#include "exchange/importjob.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <optional>

#include "core/dberror.h"
#include "core/gbk.h"
#include "data/counter.h"
#include "data/query.h"
#include "data/transaction.h"
#include "exchange/csvwriter.h"
#include "exchange/importerror.h"
#include "exchange/importkeys.h"
#include "exchange/importstage.h"
#include "exchange/marcrowreader.h"
#include "exchange/rowrules.h"
#include "exchange/xlsxreader.h"
#include "items/mediarecord.h"

namespace {

using C = ItemColumn;
using P = ProgrammeColumn;

// New type codes are planned only from 1 up to this value; plan() gives up when every one of them
// is taken.
constexpr int kHighestTypeCode = 99;

// lib_jiezhilx as the import needs it: codes by name and names by code,
// with the new types the operator agreed to add.
class MediaTypes {
public:
    // If two codes share a name, codes_ keeps the first one read, while names_ keeps every code.
    void load() {
        Query q;
        q.setSql(QStringLiteral("select jz_id,jz_type from lib_jiezhilx"));
        q.open();
        for (; !q.eof(); q.next()) {
            const int code = int(q.value(QStringLiteral("jz_id")).toLongLong());
            const QString name = q.text(QStringLiteral("jz_type"));
            names_.insert(code, name);
            if (!codes_.contains(name)) codes_.insert(name, code);
        }
    }
    // A new type takes the code the file gives it if that is free, else the
    // lowest free code.
    std::optional<int> plan(const QString& name, std::optional<int> wanted) {
        // A name that is already planned keeps its code, so every row that names the same new type
        // gets the same code.
        if (const auto found = planned_.constFind(name); found != planned_.cend()) return *found;
        int code =
            wanted && !names_.contains(*wanted) && *wanted <= kHighestTypeCode ? *wanted : -1;
        for (int c = 1; code < 0 && c <= kHighestTypeCode; ++c)
            if (!names_.contains(c)) code = c;
        if (code < 0) return std::nullopt;
        // The new type also goes into names_ and codes_, so later has(), name() and plan() calls
        // treat its code as taken.
        names_.insert(code, name);
        codes_.insert(name, code);
        planned_.insert(name, code);
        return code;
    }
    bool has(int code) const { return names_.contains(code); }
    QString name(int code) const { return names_.value(code); }
    std::optional<int> code(const QString& name) const {
        const auto found = codes_.constFind(name);
        return found == codes_.cend() ? std::nullopt : std::optional<int>(*found);
    }
    const QHash<QString, int>& planned() const { return planned_; }

private:
    QHash<int, QString> names_;
    QHash<QString, int> codes_;
    QHash<QString, int> planned_;
};

// A stored text: empty, never null (a null would be stored as NULL).
template <typename Column>
QString text(const QHash<int, QString>& values, Column column) {
    // QHash::value gives a null QString for a column that has no entry, and it is turned into an
    // empty one here.
    const QString value = values.value(int(column));
    return value.isNull() ? QStringLiteral("") : value;
}

bool emptyRow(const QStringList& cells) {
    return std::all_of(cells.cbegin(), cells.cend(),
                       [](const QString& c) { return c.trimmed().isEmpty(); });
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The cells of a row, checked against the header's width.
void checkWidth(const RowReader& reader, const QString& path, QStringList& cells, int width) {
    while (cells.size() > width && cells.last().trimmed().isEmpty()) cells.removeLast();
    // Trailing blank cells past the width were dropped above, so only a wider row that has content
    // fails, and that failure stops the whole file. A shorter row fails only when the reader has a
    // fixed width; otherwise it is padded with empty cells.
    if (cells.size() > width)
        throw ImportError(
            QStringLiteral("文件“%1”第%2行有%3列，比标题行（%4列）多；请检查分隔符和引号")
                .arg(fileName(path))
                .arg(reader.rowNumber())
                .arg(cells.size())
                .arg(width));
    if (cells.size() < width && reader.fixedWidth())
        throw ImportError(
            QStringLiteral("文件“%1”第%2行只有%3列，比标题行（%4列）少；请检查分隔符和引号")
                .arg(fileName(path))
                .arg(reader.rowNumber())
                .arg(cells.size())
                .arg(width));
    while (cells.size() < width) cells << QString();
}

// The first row that is not empty: the header.
QStringList readHeader(RowReader& reader, const QString& path) {
    QStringList header;
    // Empty rows before the header are skipped; rowNumber() still counts them.
    while (reader.next(header))
        if (!emptyRow(header)) {
            while (!header.isEmpty() && header.last().trimmed().isEmpty()) header.removeLast();
            // Trailing blank captions are cut off, so the header's size is the width that
            // checkWidth holds each row to.
            return header;
        }
    throw ImportError(QStringLiteral("文件“%1”中没有内容").arg(fileName(path)));
}

// The rejected rows of one file: the row as read and the reason, in a
// file beside it, started at the first rejected row.
class Rejects {
public:
    // The rejects file uses the input's encoding and separator, and the input's header with one
    // reason column added.
    Rejects(const QString& inputPath, const RowReader& reader, const QStringList& header)
        : path_(rejectsPathFor(inputPath)),
          encoding_(reader.encoding()),
          separator_(reader.separator()),
          header_(header) {}
    void add(const QStringList& cells, const QString& reason) {
        // The writer and its header row are made at the first rejected row, so an import that
        // rejects nothing creates no file.
        if (!writer_) {
            writer_ = std::make_unique<CsvWriter>(path_, encoding_, separator_);
            writer_->writeRow(header_ + QStringList{QStringLiteral("不能导入的原因")});
        }
        writer_->writeRow(cells + QStringList{reason});
    }
    // Empty when no row was rejected.
    QString commit() {
        if (!writer_) return QString();
        writer_->commit();
        return path_;
    }

private:
    QString path_;
    QString encoding_;
    QChar separator_;
    QStringList header_;
    std::unique_ptr<CsvWriter> writer_;
};

QString joinedReasons(const PreviewRow& row) {
    QStringList reasons;
    for (const CellFailure& f : row.failures) reasons << f.reason;
    return reasons.join(QStringLiteral("；"));
}

// Reasons counted without what follows their colon: the cell's own value.
void countRejected(SheetTotals& totals, const PreviewRow& row) {
    // Only the part before the first full-width colon is counted, so "reason：value A" and
    // "reason：value B" are counted under the same reason.
    ++totals.rejected;
    for (const CellFailure& f : row.failures)
        ++totals.rejectedByReason[f.reason.section(QStringLiteral("："), 0, 0)];
}

}  // namespace

// Beside the input: "in.xlsx" gives "in.rejects.csv". The suffix is always csv, because CsvWriter
// writes the file.
QString rejectsPathFor(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".rejects.csv"));
}

// keys belongs to pass(), which loads it and links item rows into it. types starts empty and is
// loaded by pass(). formulasGuarded is set from each reader before its rows are checked.
struct ImportJob::Pass {
    const ImportOptions& options;
    bool write;
    MediaTypes types;
    ImportKeys& keys;
    ImportSummary summary;
    QStringList unknownTypes;
    bool formulasGuarded = false;

    // A cell as the rules see it: trimmed, and without the apostrophe an
    // export put before a text a spreadsheet would run as a formula.
    QString cellText(const QString& cell) const {
        // The guard is undone before trimming: " '=1" is not unguarded and becomes "'=1".
        return (formulasGuarded ? unneutralised(cell) : cell).trimmed();
    }

    // Item checks of one row; stored values by ItemColumn.
    PreviewRow checkItem(const QStringList& cells, const ColumnMapping& mapping, int rowNumber) {
        PreviewRow row;
        row.rowNumber = rowNumber;
        row.cells = cells;
        const auto text = [&](C column) {
            const int at = mapping.columnOf(int(column));
            // A column with no mapping reads as empty, and cells.value() gives an empty text for
            // an index past the row's end.
            return at < 0 ? QString() : cellText(cells.value(at));
        };
        const auto fail = [&](C column, const QString& reason) {
            row.failures << CellFailure{mapping.columnOf(int(column)), reason};
        };
        // The record panel keeps these in upper case as they are typed.
        MediaRecord item;
        item.bookid = text(C::Bookid).toUpper();
        item.name = text(C::Name);
        item.bookno = text(C::Bookno).toUpper();
        item.author = text(C::Author);
        item.publish = text(C::Publish);
        item.pdate = text(C::Pdate);
        item.number = text(C::Number);
        item.price = plainPrice(text(C::Price));
        item.runningTime = text(C::RunningTime);
        item.subject = text(C::Subject);
        item.link = text(C::Link);
        item.summary = text(C::Summary);
        // The file names its type by code or by name; once found it is
        // the record panel's "code:name".
        const QString typeText = text(C::Jiezhi);
        // typeOf is called only for a non-empty cell. fail is passed in so that typeOf can record
        // failures against the type column.
        const std::optional<int> type = typeText.isEmpty() ? std::nullopt : typeOf(typeText, fail);
        if (type) item.jiezhi = QString::number(*type) + QLatin1Char(':') + types.name(*type);
        // When the file names a type, typeOf has already judged it, so checkItemFields' type
        // failure is left out. It counts only when the cell is empty.
        for (const FieldFailure& f : checkItemFields(item))
            if (f.field != ItemField::Type || typeText.isEmpty())
                fail(itemColumnOf(f.field), f.reason);
        if (const auto failure = priceFailure(item.price)) fail(C::Price, *failure);

        const QString catalogued = text(C::Catalogued);
        std::optional<QDate> date;
        if (!catalogued.isEmpty()) {
            // An empty cell is no failure and stores no date; pass() then uses the run's date.
            date = catalogueDate(catalogued);
            if (!date)
                fail(C::Catalogued,
                     QStringLiteral("录入时间不是日期（年-月-日）：“%1”").arg(catalogued));
        }
        const QString cataloguer = text(C::Cataloguer);
        if (const auto failure = cataloguerFailure(cataloguer)) fail(C::Cataloguer, *failure);

        // These texts are stored as they are. A character GBK lacks adds only a warning, never a
        // failure.
        const std::pair<C, const QString*> texts[] = {
            {C::Bookid, &item.bookid},   {C::Name, &item.name},       {C::Bookno, &item.bookno},
            {C::Author, &item.author},   {C::Publish, &item.publish}, {C::Pdate, &item.pdate},
            {C::Subject, &item.subject}, {C::Link, &item.link},       {C::Summary, &item.summary}};
        if (const QString unmapped = text(C::Unmapped); !unmapped.isEmpty()) row.notes << unmapped;
        for (const auto& [column, value] : texts) {
            row.stored.insert(int(column), *value);
            const int lacking = Gbk::lacking(*value);
            if (lacking > 0)
                row.warnings << QStringLiteral("%1中有%2个字符GBK编码没有（打印为“?”）")
                                    .arg(itemColumnName(column).caption)
                                    .arg(lacking);
        }
        if (type) row.stored.insert(int(C::Jiezhi), item.jiezhi);
        // Stored in normal form: non-numeric text gives 0 through toLongLong, and a price of "3.5"
        // is stored as "3.50".
        row.stored.insert(int(C::Number), QString::number(item.number.toLongLong()));
        row.stored.insert(int(C::Price), QString::number(item.price.toDouble(), 'f', 2));
        row.stored.insert(int(C::RunningTime), QString::number(item.runningTime.toLongLong()));
        if (date)
            row.stored.insert(int(C::Catalogued), date->toString(QStringLiteral("yyyy-MM-dd")));
        // When the cell is empty no cataloguer is stored, and pass() fills in the running
        // operator.
        if (!cataloguer.isEmpty()) row.stored.insert(int(C::Cataloguer), cataloguer);
        // Only accepted rows enter the keys, so a rejected row cannot make a later row a
        // duplicate.
        if (row.accepted()) switch (keys.addItem(item.bookid, item.name)) {
                case ImportKeys::Seen::InDatabase:
                    row.duplicate = Duplicate::InDatabase;
                    break;
                case ImportKeys::Seen::InFile:
                    row.duplicate = Duplicate::InFile;
                    break;
                case ImportKeys::Seen::No:
                    break;
            }
        return row;
    }

    template <typename Fail>
    std::optional<int> typeOf(const QString& text, Fail fail) {
        // "3", "3:录像带" (as the record panel shows it) or "录像带".
        std::optional<int> code;
        QString name = text;
        // Up to nine digits, then optionally a half- or full-width colon and a name: "3" gives
        // code 3 and no name, and "3：x" gives code 3 and name x.
        static const QRegularExpression coded(QStringLiteral("^(\\d{1,9})\\s*(?:[:：]\\s*(.*))?$"));
        if (const auto m = coded.match(text); m.hasMatch()) {
            code = m.captured(1).toInt();
            name = m.captured(2).trimmed();
            // A known code with no name, or with its own name, is accepted as it is.
            if (types.has(*code) && (name.isEmpty() || types.name(*code) == name)) return code;
            // A bare code that is not known fails with checkItemType's reason for "code:", and no
            // name lookup follows.
            if (name.isEmpty()) {
                MediaRecord coded;
                coded.jiezhi = QString::number(*code) + QLatin1Char(':');
                if (const auto unknown = checkItemType(coded)) fail(C::Jiezhi, unknown->reason);
                return std::nullopt;
            }
        }
        // Reached by a plain name, or by a code whose name differs: for "3:y", where 3 is another
        // type, the name y decides. A name planned earlier in this pass goes on to plan(), which
        // returns the same code.
        if (const auto known = types.code(name); known && !types.planned().contains(name))
            return known;
        // Only names the operator listed in newTypes are planned. Any other unknown name is
        // recorded once in unknownTypes for the summary.
        if (options.newTypes.contains(name)) {
            if (const auto planned = types.plan(name, code)) return planned;
            fail(C::Jiezhi, QStringLiteral("媒体类型无法添加，代码1到%1都已用完：“%2”")
                                .arg(kHighestTypeCode)
                                .arg(name));
            return std::nullopt;
        }
        if (!unknownTypes.contains(name)) unknownTypes << name;
        fail(C::Jiezhi, QStringLiteral("媒体类型不存在（可作为新类型添加）：“%1”").arg(name));
        return std::nullopt;
    }

    PreviewRow checkProgramme(const QStringList& cells, const ColumnMapping& mapping, int rowNumber,
                              ImportKeys::Link& owner) {
        PreviewRow row;
        row.rowNumber = rowNumber;
        row.cells = cells;
        const auto text = [&](P column) {
            const int at = mapping.columnOf(int(column));
            return at < 0 ? QString() : cellText(cells.value(at));
        };
        const auto fail = [&](P column, const QString& reason) {
            row.failures << CellFailure{mapping.columnOf(int(column)), reason};
        };
        const Programmes::Programme programme{text(P::Title), text(P::RunningTime), text(P::Order),
                                              text(P::Link), text(P::Summary)};
        for (const Programmes::Failure& f : Programmes::check(programme))
            fail(programmeColumnOf(f.field), f.reason);
        QString key = text(P::ItemKey);
        // checkItem upper-cases bookid, so the key is upper-cased too, and the two then compare
        // alike.
        if (options.programmeKeyIsBookid) key = key.toUpper();
        const auto found = keys.linked(key);
        // No link means the key is not in the items file. A code of 0 means the item row was not
        // added. A negative code, a skipped duplicate, gets no failure here, and pass() drops that
        // row.
        if (!found)
            fail(P::ItemKey, QStringLiteral("资料文件中没有这个资料：“%1”").arg(key));
        else if (found->code == 0)
            fail(P::ItemKey,
                 QStringLiteral("所属资料不能导入：资料文件第%1行").arg(found->rowNumber));
        owner = found.value_or(ImportKeys::Link{});
        // The programme's order and running time are stored in normal form, so text that is no
        // number becomes "0".
        row.stored.insert(int(P::Order), QString::number(programme.order.toLongLong()));
        row.stored.insert(int(P::Title), programme.title);
        row.stored.insert(int(P::RunningTime), QString::number(programme.runningTime.toLongLong()));
        row.stored.insert(int(P::Link), programme.link);
        row.stored.insert(int(P::Summary), programme.summary);
        return row;
    }
};

// For a MARC items file with no programmes file of its own, the same file is read again, with the
// items' read options but from the reader's programmes sheet.
ImportJob::ImportJob(ImportOptions options) : options_(std::move(options)) {
    // A file of records carries each item's programmes itself.
    if (options_.programmesPath.isEmpty() && MarcRowReader::isMarcFile(options_.itemsPath)) {
        options_.programmesPath = options_.itemsPath;
        options_.programmesRead = options_.itemsRead;
        options_.programmesRead.sheet = MarcRowReader::kProgrammesSheet;
    }
}

ReadOptions ImportJob::programmesReadOptions() const {
    ReadOptions read = options_.programmesRead;
    // Programmes in the items' workbook: the sheet after the items' sheet,
    // as an export writes them.
    if (read.sheet.isEmpty() &&
        QFileInfo(options_.programmesPath) == QFileInfo(options_.itemsPath) &&
        QFileInfo(options_.itemsPath)
                .suffix()
                .compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
        // Used only when no sheet was chosen and both paths name the same .xlsx file. An items
        // sheet that is not found (indexOf gives -1) counts as index 0, so the second sheet is
        // used.
        const QStringList sheets = XlsxReader::sheetNames(options_.itemsPath);
        const qsizetype items = std::max<qsizetype>(0, sheets.indexOf(options_.itemsRead.sheet));
        read.sheet = sheets.value(items + 1);
        // value() gives an empty name past the last sheet, for example in a workbook with one
        // sheet.
        if (read.sheet.isEmpty())
            throw ImportError(QStringLiteral("工作簿中没有节目工作表（资料工作表之后的一张）"));
    }
    return read;
}
ImportJob::~ImportJob() = default;

ImportSummary ImportJob::preview(const ImportProgress& progress) {
    // A preview passes no cataloguer or date, since only writing uses them.
    previewSummary_ = pass(false, {}, {}, progress);
    // From now on run() checks that the files still match the digests this preview recorded.
    previewed_ = true;
    return previewSummary_;
}

ImportSummary ImportJob::run(const LoginRecord& cataloguer, const QDate& today,
                             const ImportProgress& progress) {
    return pass(true, cataloguer, today, progress);
}

ImportSummary ImportJob::pass(bool write, const LoginRecord& cataloguer, const QDate& today,
                              const ImportProgress& progress) {
    // Fresh for each pass, so run() does not see the preview's keys.
    ImportKeys keys;
    Pass p{options_, write, {}, keys, {}, {}, {}};
    ImportSummary& s = p.summary;

    auto items = openRowReader(options_.itemsPath, options_.itemsRead);
    s.items.header = readHeader(*items, options_.itemsPath);
    s.items.description = items->description();
    // A mapping given in the options wins; otherwise the columns are recognised from the header's
    // captions.
    s.items.mapping = options_.itemMapping.isEmpty()
                          ? ColumnMapping::recognise(s.items.header, itemColumnNames())
                          : options_.itemMapping;
    if (s.items.mapping.isEmpty())
        throw ImportError(
            QStringLiteral("文件“%1”的标题行中没有能识别的列（如“媒体名称”、“媒体类型”），"
                           "请在导入界面中为各列选择对应的字段")
                .arg(fileName(options_.itemsPath)));
    // Name and type are required: without a mapped column for either, no row could pass.
    for (const C required : {C::Name, C::Jiezhi})
        if (s.items.mapping.columnOf(int(required)) < 0)
            throw ImportError(
                QStringLiteral("文件“%1”中没有“%2”列，请为它选择一列")
                    .arg(fileName(options_.itemsPath), itemColumnName(required).caption));

    std::unique_ptr<RowReader> programmes;
    if (!options_.programmesPath.isEmpty()) {
        programmes = openRowReader(options_.programmesPath, programmesReadOptions());
        s.programmes.header = readHeader(*programmes, options_.programmesPath);
        s.programmes.description = programmes->description();
        s.programmes.mapping =
            options_.programmeMapping.isEmpty()
                ? ColumnMapping::recognise(s.programmes.header, programmeColumnNames())
                : options_.programmeMapping;
        for (const P required : {P::ItemKey, P::Title})
            if (s.programmes.mapping.columnOf(int(required)) < 0)
                throw ImportError(QStringLiteral("节目文件“%1”中没有“%2”列，请为它选择一列")
                                      .arg(fileName(options_.programmesPath),
                                           programmeColumnName(required).caption));
        // Programmes find their item by the items' key column: bookid when programmeKeyIsBookid is
        // set, else FileKey. That column must be mapped.
        if (s.items.mapping.columnOf(int(options_.programmeKeyIsBookid ? C::Bookid : C::FileKey)) <
            0)
            throw ImportError(
                QStringLiteral("资料文件中没有“%1”列，节目无法对应到资料")
                    .arg(itemColumnName(options_.programmeKeyIsBookid ? C::Bookid : C::FileKey)
                             .caption));
    }

    p.formulasGuarded = items->guardsFormulas();
    p.types.load();
    keys.loadCatalogue();
    // Progress is measured in reader positions over both files; programme positions are offset by
    // the items' size.
    const qint64 total = items->size() + (programmes ? programmes->size() : 0);
    const auto report = [&](qint64 done) {
        if (progress && !progress(done, total)) throw ImportCancelled();
    };

    // Writing: the accepted rows wait in the stage while the file is read;
    // their codes are taken as one block once their number is known.
    std::optional<ImportStage> stage;
    if (write) stage.emplace();
    // The pass runs in a transaction that only its own temporary tables see;
    // a preview leaves it unfinished (rolled back).
    std::optional<Transaction> transaction;
    // Kept in an optional, so it can be committed and then replaced by a second transaction for
    // the catalogue.
    transaction.emplace();
    std::optional<Rejects> itemRejects, programmeRejects;
    // Rejects are kept only when writing; a preview just counts them.
    if (write) itemRejects.emplace(options_.itemsPath, *items, s.items.header);
    const QString operatorText = cataloguerText(cataloguer);
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    const int width = int(s.items.header.size());
    const C keyColumn = options_.programmeKeyIsBookid ? C::Bookid : C::FileKey;
    QStringList cells;
    while (items->next(cells)) {
        report(items->position());
        if (emptyRow(cells)) continue;
        checkWidth(*items, options_.itemsPath, cells, width);
        ++s.items.rows;
        PreviewRow row = p.checkItem(cells, s.items.mapping, items->rowNumber());
        // The stored value is used when checkItem stored one, such as the upper-cased bookid.
        // checkItem stores no FileKey, so for FileKey the trimmed cell is the key.
        const QString key = row.stored.value(
            int(keyColumn), p.cellText(cells.value(s.items.mapping.columnOf(int(keyColumn)))));
        // Code 0 means not added. It stays 0 for a rejected row, becomes -1 for a skipped
        // duplicate, and takes a stage number when the row is added.
        ImportKeys::Link outcome{0, row.rowNumber};
        if (!row.warnings.isEmpty()) ++s.items.withGbkLacking;
        if (!row.notes.isEmpty()) ++s.items.withUnmapped;
        if (!row.accepted()) {
            countRejected(s.items, row);
            if (write) itemRejects->add(cells, joinedReasons(row));
        } else if (row.duplicate != Duplicate::None) {
            // Duplicates are counted even when addDuplicates lets them in.
            ++(row.duplicate == Duplicate::InDatabase ? s.duplicatesInDatabase
                                                      : s.duplicatesInFile);
            if (!options_.addDuplicates) {
                ++s.duplicatesSkipped;
                outcome.code = -1;
            }
        }
        if (row.accepted() && outcome.code == 0) {
            ++s.items.toAdd;
            // Stage numbers run 1, 2, 3… in the order rows are added, and they go to moveInto()
            // together with the first allocated code.
            outcome.code = s.items.toAdd;
            if (write) {
                const auto& v = row.stored;
                // The type code is the part of the stored "code:name" before the colon. A missing
                // date or cataloguer takes today and the operator.
                stage->addItem(
                    outcome.code,
                    {v.value(int(C::Jiezhi)).section(QLatin1Char(':'), 0, 0).toInt(),
                     text(v, C::Bookno), text(v, C::Bookid), text(v, C::Name), text(v, C::Author),
                     text(v, C::Publish), text(v, C::Pdate), v.value(int(C::Number)).toLongLong(),
                     v.value(int(C::Price)).toDouble(), v.value(int(C::RunningTime)).toLongLong(),
                     text(v, C::Subject), text(v, C::Link), v.value(int(C::Catalogued), todayText),
                     v.value(int(C::Cataloguer), operatorText), text(v, C::Summary)});
            }
        }
        // Rejected and skipped rows are linked too, so their programmes can be told apart from
        // programmes whose key is in no item row.
        if (programmes && !key.isEmpty()) keys.link(key, outcome);
        // At most previewRows rows are kept for display, rejected ones included.
        if (s.items.firstRows.size() < options_.previewRows) s.items.firstRows << row;
    }
    s.unknownTypes = p.unknownTypes;
    // The digest covers every byte read, so it is compared only after the whole file has been
    // read. An import with no preview skips the check.
    if (write && previewed_ && items->digest() != itemsDigest_)
        throw ImportError(QStringLiteral("文件“%1”在预览之后被改变，请重新导入")
                              .arg(fileName(options_.itemsPath)));
    if (!write) itemsDigest_ = items->digest();

    if (programmes) {
        if (write)
            programmeRejects.emplace(options_.programmesPath, *programmes, s.programmes.header);
        // Each reader says for itself whether its cells carry the formula guard.
        p.formulasGuarded = programmes->guardsFormulas();
        const int programmeWidth = int(s.programmes.header.size());
        while (programmes->next(cells)) {
            report(items->size() + programmes->position());
            if (emptyRow(cells)) continue;
            checkWidth(*programmes, options_.programmesPath, cells, programmeWidth);
            ImportKeys::Link owner;
            const PreviewRow row =
                p.checkProgramme(cells, s.programmes.mapping, programmes->rowNumber(), owner);
            if (owner.code < 0) continue;  // its item was skipped as a duplicate
            // Rows whose item was skipped as a duplicate are not counted at all.
            ++s.programmes.rows;
            if (!row.accepted()) {
                countRejected(s.programmes, row);
                if (write) programmeRejects->add(cells, joinedReasons(row));
            } else {
                ++s.programmes.toAdd;
                if (write) {
                    const auto& v = row.stored;
                    stage->addProgramme(
                        owner.code,
                        {v.value(int(P::Order)).toLongLong(), text(v, P::Title), text(v, P::Link),
                         v.value(int(P::RunningTime)).toLongLong(), text(v, P::Summary)});
                }
            }
            // Accepted and rejected rows are both kept, up to previewRows.
            if (s.programmes.firstRows.size() < options_.previewRows) s.programmes.firstRows << row;
        }
        if (write && previewed_ && programmes->digest() != programmesDigest_)
            throw ImportError(QStringLiteral("文件“%1”在预览之后被改变，请重新导入")
                                  .arg(fileName(options_.programmesPath)));
        if (!write) programmesDigest_ = programmes->digest();
    }

    // A preview returns here, and the transaction it leaves unfinished is rolled back.
    if (!write) return s;
    // Only the stage is in it: the catalogue itself is written below.
    transaction->commit();
    // Runs between the two transactions. With no items to add nothing is allocated, and 1 stands
    // in as a starting code.
    const int firstCode = s.items.toAdd > 0 ? allocateCodeBlock(s.items.toAdd) : 1;
    transaction.emplace();
    // Each planned type is inserted with the code plan() chose, inside the catalogue's
    // transaction.
    for (auto planned = p.types.planned().cbegin(); planned != p.types.planned().cend();
         ++planned) {
        Query add;
        add.prepare(QStringLiteral("insert into lib_jiezhilx(jz_id,jz_type) values(?,?)"));
        add.bind(0, planned.value());
        add.bind(1, planned.key());
        add.execPrepared();
        ++s.typesAdded;
    }
    // The staged rows go into the catalogue, their stage numbers counted from firstCode.
    stage->moveInto(firstCode);
    // The rejects files are complete before the rows go in, so a full disk
    // stops the import with nothing written. If anything after fails, the
    // rejects files already in place go again: that import did not happen.
    QString itemRejectsPath, programmeRejectsPath;
    try {
        itemRejectsPath = itemRejects->commit();
        if (programmeRejects) programmeRejectsPath = programmeRejects->commit();
        transaction->commit();
    } catch (...) {
        if (!itemRejectsPath.isEmpty()) QFile::remove(itemRejectsPath);
        if (!programmeRejectsPath.isEmpty()) QFile::remove(programmeRejectsPath);
        throw;
    }
    // Empty for a file with no rejected rows, since Rejects::commit() gave no path.
    s.items.rejectsPath = itemRejectsPath;
    s.programmes.rejectsPath = programmeRejectsPath;
    s.written = true;
    return s;
}
