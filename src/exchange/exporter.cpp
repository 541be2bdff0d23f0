/*
 * Exports the selected items and their programmes, either as two CSV files or as two sheets of one
 * XLSX workbook; exportCatalogue picks the format and hands MARC to exportMarc. Both formats share
 * copyRows, which runs a forward-only query and passes each row to a RowSink. itemCells and
 * programmeCells look up the column positions once and return a function that turns a query row
 * into Cells. The progress count carries on from the items into the programmes. Output goes to
 * staged files, which are put in place only after every row has been written.
 */
#include "exchange/exporter.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>
#include <memory>
#include <optional>

#include "core/stagedfile.h"
#include "data/libdm.h"
#include "data/query.h"
#include "exchange/csvwriter.h"
#include "exchange/importerror.h"
#include "exchange/mapping.h"
#include "exchange/textencoding.h"

namespace {

using C = ItemColumn;
using P = ProgrammeColumn;

// Must stay in the order of the cells that itemCells returns, because the header captions and the
// row cells are written side by side.
const QList<C> kItemColumns = {C::FileKey, C::Bookid,  C::Name,        C::Bookno,
                               C::Jiezhi,  C::Author,  C::Publish,     C::Pdate,
                               C::Number,  C::Price,   C::RunningTime, C::Subject,
                               C::Link,    C::Summary, C::Catalogued,  C::Cataloguer};
// In the order of programmeCells. ItemKey is jm_code, the owning item's code, which the items file
// writes under FileKey.
const QList<P> kProgrammeColumns = {P::ItemKey,     P::Order, P::Title,
                                    P::RunningTime, P::Link,  P::Summary};

// A cell: text, or a number a spreadsheet may compute with.
struct Cell {
    QString text;
    // Numeric cells skip the formula guard in CSV. A sheet gets value as a number; CSV uses only
    // text.
    bool number = false;
    double value = 0;
};

// decimals fixes only the text form: a price of 3.5 with 2 decimals gives the text "3.50" and the
// value 3.5.
Cell numberCell(double value, int decimals = 0) {
    return {QString::number(value, 'f', decimals), true, value};
}

// A stored date as the day it names; text that is no date stays as it was.
QString day(const QVariant& moment) {
    if (moment.isNull()) return QString();
    const QDate date = storedDate(moment);
    // storedDate decides what counts as a date. Any other text is trimmed and cut to its first ten
    // characters.
    if (date.isValid()) return date.toString(QStringLiteral("yyyy-MM-dd"));
    return moment.toString().trimmed().left(10);
}

// The cells of a row of the items' selection. The columns are looked up
// once, for all the rows.
std::function<QList<Cell>(const QSqlQuery&)> itemCells(const QSqlRecord& record) {
    // indexOf gives -1 for a column the selection lacks. The lambda below captures the indexes by
    // value, so record is not needed after this call.
    const auto at = [&record](const char* column) { return record.indexOf(QLatin1String(column)); };
    const int code = at("bm_code"), bookid = at("bm_bookid"), name = at("bm_name"),
              bookno = at("bm_bookno"), type = at("bm_jiezhi"), typeName = at("jz_type"),
              author = at("bm_author"), publish = at("bm_publish"), pdate = at("bm_pdate"),
              number = at("bm_number"), price = at("bm_price"), runningTime = at("bm_long"),
              subject = at("bm_subject"), link = at("bm_link"), summary = at("bm_summaary"),
              date = at("bm_date"), user = at("bm_user");
    return [=](const QSqlQuery& q) -> QList<Cell> {
        const auto t = [&q](int column) { return Cell{q.value(column).toString().trimmed()}; };
        return {numberCell(double(q.value(code).toLongLong())),
                t(bookid),
                t(name),
                t(bookno),
                Cell{QString::number(q.value(type).toLongLong()) + QLatin1Char(':') +
                     q.value(typeName).toString().trimmed()},
                t(author),
                t(publish),
                t(pdate),
                numberCell(double(q.value(number).toLongLong())),
                numberCell(q.value(price).toDouble(), 2),
                numberCell(double(q.value(runningTime).toLongLong())),
                t(subject),
                t(link),
                t(summary),
                Cell{day(q.value(date))},
                t(user)};
    };
}

std::function<QList<Cell>(const QSqlQuery&)> programmeCells(const QSqlRecord& record) {
    const auto at = [&record](const char* column) { return record.indexOf(QLatin1String(column)); };
    const int code = at("jm_code"), order = at("jm_order"), title = at("jm_title"),
              runningTime = at("jm_long"), link = at("jm_link"), summary = at("jm_summaary");
    return [=](const QSqlQuery& q) -> QList<Cell> {
        const auto t = [&q](int column) { return Cell{q.value(column).toString().trimmed()}; };
        return {numberCell(double(q.value(code).toLongLong())),
                numberCell(double(q.value(order).toLongLong())),
                t(title),
                numberCell(double(q.value(runningTime).toLongLong())),
                t(link),
                t(summary)};
    };
}

SqlText itemsSql(const QStringList& conditionLines) {
    // The left join keeps items whose type code has no row in lib_jiezhilx; jz_type is then null.
    SqlText sql{QStringLiteral("select bm_code,bm_jiezhi,bm_bookno,bm_bookid,bm_name,bm_author,"
                               "bm_publish,bm_pdate,bm_number,bm_price,bm_long,bm_subject,"
                               "bm_link,bm_summaary,bm_date,bm_user,jz_type from lib_bianma"),
                QStringLiteral("left join lib_jiezhilx on bm_jiezhi=jz_id")};
    // Each condition line is appended as given, after the join, so it must be a where or and
    // clause that fits there.
    for (const QString& line : conditionLines) sql << line;
    sql << QStringLiteral("order by bm_code");
    return sql;
}

SqlText programmesSql(const QStringList& conditionLines) {
    SqlText sql{QStringLiteral("select jm_code,jm_order,jm_title,jm_long,jm_link,jm_summaary"),
                QStringLiteral("from lib_jiemu where jm_code in (select bm_code from lib_bianma")};
    for (const QString& line : conditionLines) sql << line;
    // The parenthesis closes the subquery. jm_id breaks ties between programmes that have the same
    // order.
    sql << QStringLiteral(") order by jm_code,jm_order,jm_id");
    return sql;
}

// Where rows go: a CSV file, or a sheet of the workbook.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void header(const QStringList& captions) = 0;
    virtual void row(const QList<Cell>& cells) = 0;
};

class CsvSink : public RowSink {
public:
    CsvSink(const QString& path, const QString& encoding) : writer_(path, encoding) {}
    void header(const QStringList& captions) override { writer_.writeRow(captions); }
    void row(const QList<Cell>& cells) override {
        QStringList fields;
        fields.reserve(cells.size());
        // Numeric cells skip neutralised(), so a value such as -5 stays a number instead of
        // gaining an apostrophe.
        for (const Cell& cell : cells) fields << (cell.number ? cell.text : neutralised(cell.text));
        writer_.writeRow(fields);
    }
    CsvWriter& writer() { return writer_; }

private:
    CsvWriter writer_;
};

class SheetSink : public RowSink {
public:
    explicit SheetSink(lxw_worksheet* sheet) : sheet_(sheet) {}
    // The header is written as an ordinary row of text cells, so row_ counts it and the data
    // starts on the sheet's second row.
    void header(const QStringList& captions) override {
        QList<Cell> cells;
        for (const QString& caption : captions) cells << Cell{caption};
        row(cells);
    }
    void row(const QList<Cell>& cells) override {
        for (int column = 0; column < cells.size(); ++column) {
            const Cell& cell = cells[column];
            const lxw_error e =
                cell.number ? worksheet_write_number(sheet_, lxw_row_t(row_), lxw_col_t(column),
                                                     cell.value, nullptr)
                : cell.text.isEmpty()
                    ? LXW_NO_ERROR
                    : worksheet_write_string(sheet_, lxw_row_t(row_), lxw_col_t(column),
                                             cell.text.toUtf8().constData(), nullptr);
            if (e != LXW_NO_ERROR)
                throw ImportError(
                    QStringLiteral("无法写入工作表：%1").arg(QString::fromUtf8(lxw_strerror(e))));
        }
        // Advanced only after every cell of the row has been written. With constant_memory the
        // rows must go out in order, one after another.
        ++row_;
    }

private:
    lxw_worksheet* sheet_;
    int row_ = 0;
};

QStringList captions(const QList<C>& columns) {
    QStringList list;
    for (const C column : columns) list << itemColumnName(column).caption;
    return list;
}

QStringList captions(const QList<P>& columns) {
    QStringList list;
    for (const P column : columns) list << programmeColumnName(column).caption;
    return list;
}

int copyRows(const SqlText& sql, RowSink& sink,
             std::function<QList<Cell>(const QSqlQuery&)> (*cellsOf)(const QSqlRecord&), int done,
             const std::function<bool(int)>& progress) {
    Query q;
    q.raw().setForwardOnly(true);
    q.setSql(sql);
    q.open();
    const auto cells = cellsOf(q.raw().record());
    int rows = 0;
    for (; !q.eof(); q.next()) {
        sink.row(cells(q.raw()));
        // Progress is reported only every 1000 rows. done shifts the count, so programme rows
        // continue from the item total. A false answer throws ImportCancelled before either commit
        // is reached.
        if (++rows % 1000 == 0 && progress && !progress(done + rows)) throw ImportCancelled();
    }
    q.close();
    return rows;
}

ExportResult exportCsv(const ExportOptions& o, const std::function<bool(int)>& progress) {
    // An empty encoding means UTF-8, and CsvSink's writer then uses CsvWriter's default of writing
    // a byte order mark.
    const QString encoding = o.encoding.isEmpty() ? TextEncoding::kUtf8 : o.encoding;
    ExportResult result;
    result.itemsPath = o.path;
    result.programmesPath = programmesPathFor(o.path);
    // The items file is created at once, but it is committed only after the programmes file has
    // also been fully written.
    CsvSink items(o.path, encoding);
    items.header(captions(kItemColumns));
    result.items = copyRows(itemsSql(o.conditionLines), items, itemCells, 0, progress);
    CsvSink programmes(result.programmesPath, encoding);
    programmes.header(captions(kProgrammeColumns));
    // result.items is passed as done, so progress for the programmes starts after the items.
    result.programmes = copyRows(programmesSql(o.conditionLines), programmes, programmeCells,
                                 result.items, progress);
    // Read before commit; each writer keeps its own count.
    result.replaced = items.writer().replaced() + programmes.writer().replaced();
    items.writer().commit();
    programmes.writer().commit();
    return result;
}

ExportResult exportXlsx(const ExportOptions& o, const std::function<bool(int)>& progress) {
    ExportResult result;
    result.itemsPath = o.path;
    result.programmesPath = o.path;
    // Written beside the target, in its place when complete.
    std::optional<StagedFile> part;
    try {
        part.emplace(o.path);
    } catch (const FileError& e) {
        throw ImportError(e.text());
    }
    lxw_workbook_options options{};
    // constant_memory streams each row to disk as it is written. This is why SheetSink writes rows
    // strictly in order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book =
        workbook_new_opt(QFile::encodeName(part->workPath()).constData(), &options);
    if (!book) throw ImportError(QStringLiteral("无法写入文件“%1”").arg(o.path));
    // If an exception leaves early, Closer still closes the workbook. done is set before the
    // explicit close below, so the workbook is not closed twice.
    struct Closer {
        lxw_workbook* book;
        bool done = false;
        ~Closer() {
            if (!done) workbook_close(book);
        }
    } closer{book};
    // The items sheet comes first and the programmes sheet second. The import's
    // programmesReadOptions relies on this order.
    SheetSink items(workbook_add_worksheet(book, "资料"));
    items.header(captions(kItemColumns));
    result.items = copyRows(itemsSql(o.conditionLines), items, itemCells, 0, progress);
    SheetSink programmes(workbook_add_worksheet(book, "节目"));
    programmes.header(captions(kProgrammeColumns));
    result.programmes = copyRows(programmesSql(o.conditionLines), programmes, programmeCells,
                                 result.items, progress);
    closer.done = true;
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR)
        throw ImportError(
            QStringLiteral("无法写入文件“%1”：%2").arg(o.path, QString::fromUtf8(lxw_strerror(e))));
    try {
        // Only after workbook_close has succeeded does the complete workbook take the target's
        // place.
        part->commit();
    } catch (const FileError& e) {
        throw ImportError(e.text());
    }
    return result;
}

}  // namespace

QString programmesPathFor(const QString& itemsPath) {
    // completeBaseName drops only the last suffix: "list.a.csv" gives "list.a.programmes.csv", and
    // a path with no suffix, such as "list", gives "list.programmes.csv".
    const QFileInfo info(itemsPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".programmes.") +
                               (info.suffix().isEmpty() ? QStringLiteral("csv") : info.suffix()));
}

ExportResult exportCatalogue(const ExportOptions& options,
                             const std::function<bool(int rows)>& progress) {
    switch (options.format) {
        case ExportOptions::Format::Xlsx:
            return exportXlsx(options, progress);
        case ExportOptions::Format::Marc:
            return exportMarc(options, progress);
        case ExportOptions::Format::Csv:
            // Csv leaves the switch and reaches the call below, which also handles any value
            // outside the enum.
            break;
    }
    return exportCsv(options, progress);
}
