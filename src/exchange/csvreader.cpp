/*
 * Reads a delimited text file block by block through libcsv. Each block is decoded from the chosen
 * or detected encoding, turned into UTF-8 and fed to the parser, whose callbacks gather fields
 * into rows queued in ready_. next hands out queued rows and reads another block only when the
 * queue is empty. Every byte read is also added to hash_, and at the end the size, modification
 * time and position are compared with those from opening, so a file changed while it is read is
 * refused.
 */
#include "exchange/csvreader.h"

#include <csv.h>

#include <QFileInfo>

#include "exchange/importerror.h"
#include "exchange/textencoding.h"

namespace {

// Used both for each read and for the head sample that detects the encoding and the separator.
constexpr qint64 kBlock = 256 * 1024;

int noSpaces(unsigned char) {
    // Blanks around a value are the value's; the item rules trim what they trim.
    return 0;
}

}  // namespace

// Plain functions with libcsv's callback signature; the reader pointer is the this passed to
// csv_parse and csv_fini.
void csvField(void* text, size_t length, void* reader) {
    static_cast<CsvReader*>(reader)->addField(static_cast<const char*>(text), length);
}

void csvRowEnd(int, void* reader) {
    static_cast<CsvReader*>(reader)->endRow();
}

CsvReader::CsvReader(const QString& path, const ReadOptions& options)
    : path_(path), file_(path), parser_(std::make_unique<csv_parser>()) {
    if (!file_.open(QIODevice::ReadOnly))
        throw ImportError(QStringLiteral("无法打开文件“%1”：%2").arg(path, file_.errorString()));
    size_ = file_.size();
    modified_ = QFileInfo(file_).lastModified();
    if (size_ == 0) throw ImportError(QStringLiteral("文件“%1”是空的").arg(path));

    // peek leaves the read position at the start, so the first readBlock still parses the head.
    const QByteArray head = file_.peek(kBlock);
    if (options.encoding.isEmpty()) {
        encoding_ = TextEncoding::detect(head);
    } else {
        const auto named = TextEncoding::fromName(options.encoding);
        if (!named) throw ImportError(QStringLiteral("不支持的编码“%1”").arg(options.encoding));
        encoding_ = *named;
    }
    decoder_ = TextEncoding::decoder(encoding_);
    if (options.separator.isNull()) {
        // A separate decoder is used, so the head does not advance decoder_'s state.
        QStringDecoder probe = TextEncoding::decoder(encoding_);
        separator_ = detectSeparator(probe.decode(head));
    } else {
        separator_ = options.separator;
    }

    if (csv_init(parser_.get(), 0) != 0) throw std::bad_alloc();
    csv_set_delim(parser_.get(), static_cast<unsigned char>(separator_.toLatin1()));
    csv_set_space_func(parser_.get(), noSpaces);
}

CsvReader::~CsvReader() {
    csv_free(parser_.get());
}

// Counts unquoted commas, semicolons and tabs up to the first line break. For example, a;b;"x,y"
// counts two semicolons and no commas, giving ';'. Ties keep the earlier candidate, and no match
// at all gives ','.
QChar CsvReader::detectSeparator(const QString& start) {
    const QString candidates = QStringLiteral(",;\t");
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (const QChar c : start) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (quoted) continue;
        if (c == QLatin1Char('\n')) break;
        const qsizetype i = candidates.indexOf(c);
        if (i >= 0) ++counts[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best]) best = i;
    return candidates.at(best);
}

QString CsvReader::description() const {
    const QString sep = separator_ == QLatin1Char(',')   ? QStringLiteral("逗号")
                        : separator_ == QLatin1Char(';') ? QStringLiteral("分号")
                                                         : QStringLiteral("制表符");
    return QStringLiteral("%1编码，%2分隔")
        .arg(encoding_ == TextEncoding::kGb18030 ? QStringLiteral("GBK") : encoding_, sep);
}

QString CsvReader::where() const {
    return QStringLiteral("文件“%1”第%2行")
        .arg(QFileInfo(path_).fileName())
        .arg(rowNumber_ + ready_.size() + 1);
}

void CsvReader::addField(const char* text, size_t length) {
    // Only a flag is set here, inside the parser's callback; readBlock reports it once the block
    // is parsed.
    if (qint64(length) > kMaxCell) cellTooLong_ = true;
    // The text is UTF-8, because readBlock converts every block before parsing.
    row_ << QString::fromUtf8(text, qsizetype(length));
}

void CsvReader::endRow() {
    ready_ << row_;
    row_.clear();
}

void CsvReader::readBlock() {
    const QByteArray bytes = file_.read(kBlock);
    if (bytes.isEmpty()) {
        if (file_.error() != QFileDevice::NoError)
            throw ImportError(
                QStringLiteral("读取文件“%1”失败：%2").arg(path_, file_.errorString()));
        (void)decoder_.decode(QByteArray());
        if (decoder_.hasError())
            throw ImportError(
                QStringLiteral("%1：文件末尾的字节不是%2编码").arg(where(), encoding_));
        // csv_fini delivers a last row that has no trailing line break.
        csv_fini(parser_.get(), csvField, csvRowEnd, this);
        ended_ = true;
        const QFileInfo now(path_);
        if (now.size() != size_ || now.lastModified() != modified_ || position_ != size_)
            throw changedWhileRead(path_);
        return;
    }
    position_ += bytes.size();
    hash_.addData(bytes);
    // More bytes than the size seen at opening means the file grew while it was read.
    if (position_ > size_) throw changedWhileRead(path_);
    const QByteArray utf8 = QString(decoder_.decode(bytes)).toUtf8();
    if (decoder_.hasError())
        throw ImportError(QStringLiteral("%1附近：有无法按%2解码的字节，请选择文件的正确编码")
                              .arg(where(), encoding_ == TextEncoding::kGb18030
                                                ? QStringLiteral("GBK")
                                                : encoding_));
    if (csv_parse(parser_.get(), utf8.constData(), size_t(utf8.size()), csvField, csvRowEnd,
                  this) != size_t(utf8.size()))
        throw ImportError(QStringLiteral("%1：%2").arg(
            where(), QString::fromUtf8(csv_strerror(csv_error(parser_.get())))));
    // entry_pos is checked as well, so an unclosed quote that swallows the rest of the file is
    // caught before it ends.
    if (cellTooLong_ || qint64(parser_->entry_pos) > kMaxCell)
        throw ImportError(
            QStringLiteral("%1：有超过1 MB的单元格（也许引号没有配对），这不是资料清单")
                .arg(where()));
}

bool CsvReader::next(QStringList& row) {
    // Loops because a block may complete no row.
    while (ready_.isEmpty()) {
        if (ended_) return false;
        readBlock();
    }
    row = ready_.takeFirst();
    ++rowNumber_;
    return true;
}
