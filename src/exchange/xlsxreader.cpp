/*
 * Reads one worksheet of an XLSX workbook as rows of cell texts. The constructor opens the zip
 * container, hashes the whole file for the digest, and maps sheet names to their parts through
 * workbook.xml and its relationships. It then loads the shared strings and which cell styles show
 * dates, and leaves the chosen sheet's part open. next() unpacks that part in 64 KiB blocks into a
 * QXmlStreamReader and assembles one row per call. On any read failure, and again at the end, the
 * file's size and modification time are compared with those taken at opening, so a file written to
 * meanwhile is refused as changed rather than as broken.
 */
#include "exchange/xlsxreader.h"

#include <unzip.h>

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "exchange/importerror.h"
#include "exchange/textencoding.h"

namespace {

QString notWorkbook(const QString& path) {
    return QStringLiteral("文件“%1”不是有效的Excel工作簿（.xlsx）").arg(QFileInfo(path).fileName());
}

constexpr int kBlock = 64 * 1024;

// The whole of one part of the container.
QByteArray readPart(unzFile zip, const QString& name, const QString& path, bool required = true) {
    // A missing optional part (shared strings or styles) gives empty bytes, which the parsers read
    // as no strings or no date styles. A missing required part, or any failure to open or unpack a
    // part, means the file is not a workbook.
    if (unzLocateFile(zip, name.toUtf8().constData(), 0) != UNZ_OK) {
        if (required) throw ImportError(notWorkbook(path));
        return {};
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) throw ImportError(notWorkbook(path));
    QByteArray whole;
    char block[kBlock];
    int read = 0;
    while ((read = unzReadCurrentFile(zip, block, sizeof block)) > 0) whole.append(block, read);
    unzCloseCurrentFile(zip);
    if (read < 0) throw ImportError(notWorkbook(path));
    return whole;
}

// Column index of a cell reference: "C7" -> 2.
int columnOf(QStringView ref) {
    int column = 0;
    for (const QChar c : ref) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) break;
        // The letters are read as a base-26 number with digits 1 to 26. "C7" gives 3 and so column
        // 2; "AA1" gives 1*26+1 = 27 and so column 26. Reading stops at the first character that
        // is not an upper-case letter, so the row digits are ignored.
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column - 1;
}

// Built-in number formats that show dates.
bool isDateFormat(int id, const QHash<int, QString>& custom) {
    // These id ranges are the built-in formats taken as dates. Any other id counts as a date only
    // through a custom numFmt with that id.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    const auto found = custom.constFind(id);
    if (found == custom.cend()) return false;
    // A custom format is a date when it has day, month or year letters
    // outside quotes and brackets.
    QString code = *found;
    // Quoted literals and bracketed sections are removed first, so a letter inside them does not
    // make a format a date.
    code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]")));
    // d or y anywhere makes the format a date. An m counts only when no h or s follows it in the
    // same section (up to a semicolon), so "mm:ss" is not a date while "yyyy-mm" is.
    return code.contains(QRegularExpression(QStringLiteral("[dDyY]|[mM](?![^;]*[hHsS])")));
}

QList<bool> readDateStyles(const QByteArray& styles) {
    QXmlStreamReader xml(styles);
    QHash<int, QString> custom;
    QList<bool> dates;
    // The numFmt entries must have been read before the xf entries that use them, and the loop
    // relies on them coming first in the part. xf elements outside cellXfs are skipped, so a list
    // index equals a cell's s attribute.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                              xml.attributes().value(QLatin1String("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf"))
                dates << isDateFormat(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                      custom);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return dates;
}

QStringList readSharedStrings(const QByteArray& part) {
    QXmlStreamReader xml(part);
    QStringList strings;
    QString current;
    // Each si element is one string, indexed by its position. Rich text splits a string into
    // several t runs, which are joined. A t inside rPh (a phonetic reading) is left out, so only
    // the shown text remains.
    bool inPhonetic = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("si"))
                current.clear();
            else if (xml.name() == QLatin1String("rPh"))
                inPhonetic = true;
            else if (xml.name() == QLatin1String("t") && !inPhonetic)
                current += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("si"))
                strings << current;
            else if (xml.name() == QLatin1String("rPh"))
                inPhonetic = false;
        }
    }
    return strings;
}

struct SheetEntry {
    QString name;
    QString part;
};

QList<SheetEntry> readSheets(unzFile zip, const QString& path) {
    QHash<QString, QString> targets;
    QXmlStreamReader rels(readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), path));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")) {
            QString target = rels.attributes().value(QLatin1String("Target")).toString();
            // Targets are relative to the xl folder; one with a leading slash is taken from the
            // root of the container instead.
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                         : QStringLiteral("xl/") + target;
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(), target);
        }
    }
    QList<SheetEntry> sheets;
    QXmlStreamReader book(readPart(zip, QStringLiteral("xl/workbook.xml"), path));
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet")) {
            const QXmlStreamAttributes a = book.attributes();
            QString id;
            // The relationship id is matched by the attribute's local name alone, whatever prefix
            // its namespace carries. A sheet with no matching relationship gets an empty part
            // name.
            for (const QXmlStreamAttribute& attribute : a)
                if (attribute.name() == QLatin1String("id")) id = attribute.value().toString();
            sheets << SheetEntry{a.value(QLatin1String("name")).toString(), targets.value(id)};
        }
    }
    if (sheets.isEmpty()) throw ImportError(notWorkbook(path));
    return sheets;
}

unzFile openZip(const QString& path) {
    const unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) throw ImportError(notWorkbook(path));
    return zip;
}

}  // namespace

// Owns the zip handle and closes it when the reader is destroyed, including when the constructor
// throws after zip_ has been set.
struct XlsxReader::Zip {
    unzFile file;
    ~Zip() { unzClose(file); }
};

XlsxReader::XlsxReader(const QString& path, const ReadOptions& options)
    : path_(path), size_(QFileInfo(path).size()), modified_(QFileInfo(path).lastModified()) {
    zip_.reset(new Zip{openZip(path)});
    QFile whole(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The digest covers every byte of the file as it was at opening, not just the part that is
    // unpacked.
    if (!whole.open(QIODevice::ReadOnly) || !hash.addData(&whole))
        throw ImportError(notWorkbook(path));
    digest_ = hash.result();
    const QList<SheetEntry> sheets = readSheets(zip_->file, path);
    // Without a sheet option, the first sheet in the workbook's own order is read. readSheets
    // either returns at least one sheet or throws.
    SheetEntry chosen = sheets.first();
    if (!options.sheet.isEmpty()) {
        const auto found = std::find_if(sheets.cbegin(), sheets.cend(), [&](const SheetEntry& s) {
            return s.name == options.sheet;
        });
        if (found == sheets.cend())
            throw ImportError(QStringLiteral("工作簿中没有名为“%1”的工作表").arg(options.sheet));
        chosen = *found;
    }
    sheet_ = chosen.name;
    sharedStrings_ = readSharedStrings(
        readPart(zip_->file, QStringLiteral("xl/sharedStrings.xml"), path, false));
    dateStyles_ =
        readDateStyles(readPart(zip_->file, QStringLiteral("xl/styles.xml"), path, false));
    unz_file_info64 info;
    // The chosen part is left open for feed() to read from. Its uncompressed size is kept as the
    // denominator for position().
    if (unzLocateFile(zip_->file, chosen.part.toUtf8().constData(), 0) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip_->file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip_->file) != UNZ_OK)
        throw ImportError(notWorkbook(path));
    unpackedSize_ = qint64(info.uncompressed_size);
}

XlsxReader::~XlsxReader() = default;

QStringList XlsxReader::sheetNames(const QString& path) {
    const Zip zip{openZip(path)};
    QStringList names;
    for (const SheetEntry& sheet : readSheets(zip.file, path)) names << sheet.name;
    return names;
}

QString XlsxReader::dateFromSerial(double serial) {
    // Only the whole days of the serial count; a fraction, which is a time of day, is dropped. For
    // example, serial 1.5 gives the day after the base day.
    return QDate(1899, 12, 30).addDays(qint64(serial)).toString(QStringLiteral("yyyy-MM-dd"));
}

qint64 XlsxReader::position() const {
    // The share of the sheet read, in bytes of the file.
    return unpackedSize_ > 0 ? size_ * unpacked_ / unpackedSize_ : 0;
}

QString XlsxReader::encoding() const {
    return TextEncoding::kUtf8;
}

QString XlsxReader::description() const {
    return QStringLiteral("Excel工作表“%1”").arg(sheet_);
}

bool XlsxReader::feed() {
    char block[kBlock];
    const int read = unzReadCurrentFile(zip_->file, block, sizeof block);
    // unreadable() never returns. It throws either as a changed file or as a file that is not a
    // workbook.
    if (read < 0) unreadable(notWorkbook(path_));
    if (read == 0) return false;
    unpacked_ += read;
    // The parser reports PrematureEndOfDocumentError when it runs out of fed data, and next()
    // takes that as its cue to feed another block.
    xml_.addData(QByteArray(block, read));
    return true;
}

void XlsxReader::unreadable(const QString& why) const {
    const QFileInfo now(path_);
    // A size or modification time different from opening turns the failure into a changed file.
    // The operator is then told to wait and import again rather than that the workbook is broken.
    if (now.size() != size_ || now.lastModified() != modified_) throw changedWhileRead(path_);
    throw ImportError(why);
}

void XlsxReader::finish() {
    // The guard stops the end of sheetData and the end of the document from both draining the
    // part.
    if (finished_) return;
    finished_ = true;
    char block[kBlock];
    int read = 0;
    // Draining the part to its end lets unzCloseCurrentFile check the whole entry's CRC, so a
    // damaged part fails the close.
    while ((read = unzReadCurrentFile(zip_->file, block, sizeof block)) > 0) {
    }
    const int closed = unzCloseCurrentFile(zip_->file);
    const QFileInfo now(path_);
    // The change check comes before the read error, so a file altered during reading is reported
    // as changed even when unpacking also failed.
    if (now.size() != size_ || now.lastModified() != modified_) throw changedWhileRead(path_);
    if (read < 0 || closed != UNZ_OK) throw ImportError(notWorkbook(path_));
}

bool XlsxReader::next(QStringList& row) {
    // Rows the sheet leaves out (all empty) come back as empty rows, so row
    // numbers stay those the operator sees in the spreadsheet.
    if (pendingRowNumber_ > nextRow_) {
        row.clear();
        rowNumber_ = nextRow_++;
        return true;
    }
    // Clearing pendingRowNumber_ lets the parsing loop run again on the next call.
    if (pendingRowNumber_ == nextRow_) {
        row = pendingRow_;
        pendingRowNumber_ = 0;
        rowNumber_ = nextRow_++;
        return true;
    }
    while (true) {
        xml_.readNext();
        if (xml_.hasError()) {
            // Running out of fed data shows up as a premature end, so another block is fed and
            // parsing resumes where it stopped. Any other error, or a premature end with nothing
            // left to feed, goes to unreadable() with the last row given.
            if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed()) continue;
            unreadable(QStringLiteral("%1：工作表第%2行之后的内容无法读取（%3）")
                           .arg(notWorkbook(path_))
                           .arg(rowNumber_)
                           .arg(xml_.errorString()));
        }
        if (xml_.isStartElement()) {
            const QStringView name = xml_.name();
            if (name == QLatin1String("row")) {
                inRow_ = true;
                cells_.clear();
                cellRow_ = xml_.attributes().value(QLatin1String("r")).toInt();
                // A row without an r attribute takes the next number in sequence.
                if (cellRow_ == 0) cellRow_ = nextRow_;
            } else if (inRow_ && name == QLatin1String("c")) {
                const QXmlStreamAttributes a = xml_.attributes();
                // t is the cell type and s the style index into dateStyles_. A missing s reads as
                // style 0.
                type_ = a.value(QLatin1String("t")).toString();
                ref_ = a.value(QLatin1String("r")).toString();
                style_ = a.value(QLatin1String("s")).toInt();
                value_.clear();
            } else if (name == QLatin1String("rPh")) {
                inPhonetic_ = true;
            } else if (inRow_ && !inPhonetic_ &&
                       (name == QLatin1String("v") || name == QLatin1String("t"))) {
                inValue_ = true;
            }
        } else if (xml_.isCharacters()) {
            // The text of one element can arrive in several pieces, above all across fed blocks,
            // so it is appended.
            if (inValue_) value_ += xml_.text();
        } else if (xml_.isEndElement()) {
            const QStringView name = xml_.name();
            if (name == QLatin1String("v") || name == QLatin1String("t")) {
                inValue_ = false;
            } else if (name == QLatin1String("rPh")) {
                inPhonetic_ = false;
            } else if (name == QLatin1String("c")) {
                QString text = value_;
                if (type_ == QLatin1String("s")) {
                    // An index outside the shared strings gives an empty text.
                    text = sharedStrings_.value(value_.toInt());
                } else if (type_ == QLatin1String("b")) {
                    text = value_ == QLatin1String("1") ? QStringLiteral("TRUE")
                                                        : QStringLiteral("FALSE");
                } else if (type_.isEmpty() || type_ == QLatin1String("n")) {
                    bool number = false;
                    const double serial = value_.toDouble(&number);
                    // Only a cell that parses as a number and whose style shows a date becomes
                    // yyyy-mm-dd. A style index beyond the list counts as no date.
                    if (number && dateStyles_.value(style_)) text = dateFromSerial(serial);
                }
                // A cell without a reference goes into the next column, and the columns before it
                // are filled with empty texts. A cell whose column is already taken is dropped, so
                // the earlier cells never shift.
                const int column = ref_.isEmpty() ? int(cells_.size()) : columnOf(ref_);
                while (cells_.size() < column) cells_ << QString();
                if (cells_.size() == column) cells_ << text;
            } else if (name == QLatin1String("row")) {
                inRow_ = false;
                // A row numbered ahead of the sequence is held. The recursive call then takes the
                // first branch and gives the gap first.
                if (cellRow_ > nextRow_) {
                    pendingRow_ = cells_;
                    pendingRowNumber_ = cellRow_;
                    return next(row);
                }
                row = cells_;
                rowNumber_ = nextRow_++;
                return true;
            } else if (name == QLatin1String("sheetData")) {
                // sheetData closes after the last row. finish() drains the part and checks the
                // file before the end is reported.
                finish();
                return false;
            }
        } else if (xml_.isEndDocument()) {
            finish();
            return false;
        }
    }
}
