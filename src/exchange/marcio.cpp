/*
 * Converts MARC records between MarcRecord and their bytes through YAZ, and reads and writes whole
 * files of them. For writing, Yaz::load puts a record into a YAZ handle, and YAZ then produces ISO
 * 2709 or a MARCXML <record>. For reading ISO 2709, YAZ parses the bytes, the character set is
 * guessed when none is given, and YAZ's libxml2 tree is read back with the rules XmlRecords
 * applies to MARCXML text. FileReader reads in blocks, detects the syntax from the file's start
 * and hashes every block. It cuts ISO 2709 records by their leader length or feeds MARCXML to an
 * incremental XmlRecords. FileWriter wraps MARCXML records in a collection and writes through a
 * StagedFile.
 */
#include "exchange/marcio.h"

#include <libxml/tree.h>
#include <yaz/marcdisp.h>
#include <yaz/wrbuf.h>
#include <yaz/yaz-iconv.h>

#include <QFileInfo>
#include <QStringDecoder>
#include <memory>

#include "core/stagedfile.h"
#include "exchange/importerror.h"

namespace Marc {

namespace {

// Each read takes at most this many bytes; a longer record is completed by further reads.
constexpr qint64 kBlock = 256 * 1024;
// Every ISO 2709 record must end with this byte; nextIso2709 checks it where the leader's length
// points.
constexpr char kRecordEnd = '\x1d';
const QByteArray kXmlHead = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n");
const QByteArray kXmlTail = QByteArrayLiteral("</collection>\n");

// A field's two indicators from its MARCXML attributes, blank where one is
// missing.
QString indicatorsOf(const QString& ind1, const QString& ind2) {
    // Example: ind1 "1" and an empty ind2 give "1 "; an attribute "12" keeps only "1".
    return (ind1 + QStringLiteral(" ")).left(1) + (ind2 + QStringLiteral(" ")).left(1);
}

// A subfield's code from its MARCXML attribute, blank where it is missing.
char subfieldCodeOf(const QString& code) {
    // Example: "a" gives 'a'; an empty attribute gives ' ', as the appended blank is then the
    // first byte.
    return code.toLatin1().append(' ').at(0);
}

QString textOf(const xmlChar* text) {
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// An element's text (all of it, as the MARCXML reader joins it).
QString contentOf(const xmlNode* element) {
    // xmlNodeGetContent returns a new copy that must be released with xmlFree, as does xmlGetProp
    // below; textOf turns a null result into an empty string.
    xmlChar* content = xmlNodeGetContent(element);
    const QString text = textOf(content);
    xmlFree(content);
    return text;
}

QString attributeOf(const xmlNode* element, const char* name) {
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    const QString text = textOf(value);
    xmlFree(value);
    return text;
}

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The record YAZ built as a tree of MARCXML elements, read as the MARCXML
// reader reads the same text: no text written out and parsed again.
MarcRecord recordOf(const xmlNode* record, QStringList& comments) {
    MarcRecord result;
    for (const xmlNode* node = record->children; node; node = node->next) {
        // Comments are collected apart from the record; fromIso2709 treats any of them as YAZ's
        // note that the record is broken.
        if (node->type == XML_COMMENT_NODE) {
            comments << textOf(node->content).trimmed();
        } else if (named(node, "leader")) {
            result.leader = contentOf(node);
        } else if (named(node, "controlfield") || named(node, "datafield")) {
            MarcField field;
            field.tag = attributeOf(node, "tag");
            field.indicators = indicatorsOf(attributeOf(node, "ind1"), attributeOf(node, "ind2"));
            // Only a control field keeps its own text; a data field's content comes solely from
            // its subfield children.
            if (named(node, "controlfield")) field.data = contentOf(node);
            for (const xmlNode* sub = node->children; sub; sub = sub->next)
                if (named(sub, "subfield"))
                    field.subfields
                        << MarcSubfield{subfieldCodeOf(attributeOf(sub, "code")), contentOf(sub)};
            result.fields << field;
        }
    }
    return result;
}

// A YAZ record handle, its output buffer and the conversion it uses.
class Yaz {
public:
    // Each Yaz owns one handle and one buffer, released in the destructor; copying is deleted so
    // neither is released twice.
    Yaz() : mt_(yaz_marc_create()), out_(wrbuf_alloc()) {}
    ~Yaz() {
        yaz_marc_destroy(mt_);
        wrbuf_destroy(out_);
        if (cd_) yaz_iconv_close(cd_);
    }
    Yaz(const Yaz&) = delete;
    Yaz& operator=(const Yaz&) = delete;

    yaz_marc_t mt() const { return mt_; }
    QByteArray output() const { return QByteArray(wrbuf_buf(out_), int(wrbuf_len(out_))); }
    // Rewinding before handing out the buffer makes each write start empty, so output() afterwards
    // holds only that write's bytes.
    WRBUF buffer() const {
        wrbuf_rewind(out_);
        return out_;
    }
    // Converts the record's texts from charset to UTF-8 when it is written.
    void convertFrom(const QString& charset) {
        // YAZ's iconv takes the target first and the source second, and gives null for a name it
        // does not know.
        cd_ = yaz_iconv_open("utf-8", charset.toLatin1().constData());
        if (!cd_)
            throw ImportError(
                QStringLiteral("不认识的字符集“%1”（可用的如utf-8、marc8、gb18030）").arg(charset));
        // From here on, whatever this handle writes is converted to UTF-8.
        yaz_marc_iconv(mt_, cd_);
    }

    void load(const MarcRecord& record) {
        // Resetting empties the handle, so a Yaz could be loaded again.
        yaz_marc_reset(mt_);
        // The leader is padded or cut to exactly 24 bytes; the lengths YAZ reports back are not
        // used.
        QByteArray leader = record.leader.toLatin1().leftJustified(24, ' ', true);
        int lengths[6];
        yaz_marc_set_leader(mt_, leader.constData(), &lengths[0], &lengths[1], &lengths[2],
                            &lengths[3], &lengths[4], &lengths[5]);
        for (const MarcField& f : record.fields) {
            const QByteArray tag = f.tag.toLatin1();
            if (f.isControl()) {
                const QByteArray data = f.data.toUtf8();
                yaz_marc_add_controlfield(mt_, tag.constData(), data.constData(),
                                          size_t(data.size()));
                continue;
            }
            // Indicators are forced to exactly two bytes, blanks filling a short value.
            const QByteArray indicators = f.indicators.toLatin1().leftJustified(2, ' ', true);
            yaz_marc_add_datafield(mt_, tag.constData(), indicators.constData(), 2);
            for (const MarcSubfield& s : f.subfields) {
                // YAZ takes a subfield as its code byte followed by its value, e.g. code 'a' and
                // "Title" give "aTitle", 6 bytes.
                const QByteArray codeData = s.code + s.value.toUtf8();
                yaz_marc_add_subfield(mt_, codeData.constData(), size_t(codeData.size()));
            }
        }
    }

private:
    yaz_marc_t mt_;
    WRBUF out_;
    yaz_iconv_t cd_ = nullptr;
};

bool isUtf8(const QByteArray& bytes) {
    // Decodes all the bytes and reports whether any sequence was invalid; plain ASCII counts as
    // UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

QString attribute(const QXmlStreamReader& xml, const char* name) {
    return xml.attributes().value(QLatin1String(name)).toString();
}

}  // namespace

QByteArray toIso2709(const MarcRecord& record) {
    // The directory gives a field's length in four digits; YAZ leaves out a
    // field that does not fit the record's five, so what it wrote is
    // checked against what the record needs.
    qsizetype needed = 24 + 1 + 1;
    // needed starts from the 24-byte leader, the directory's terminator and the record's
    // terminator.
    for (const MarcField& f : record.fields) {
        // The 1 counts the field's terminator; each subfield adds its delimiter and code, and a
        // data field adds its two indicators.
        qsizetype length = 1;
        if (f.isControl())
            length += f.data.toUtf8().size();
        else
            for (const MarcSubfield& s : f.subfields) length += 2 + s.value.toUtf8().size();
        if (!f.isControl()) length += 2;
        if (length > kMaxFieldLength)
            throw ImportError(
                QStringLiteral("%1字段长%2字节，超过ISO 2709的上限%3字节（可改用MARCXML）")
                    .arg(f.tag)
                    .arg(length)
                    .arg(kMaxFieldLength));
        // Each field also takes a 12-byte directory entry. Example: a data field with one subfield
        // "abc" has 1+2+3+2 = 8 bytes, so needed grows from 26 to 46.
        needed += 12 + length;
    }
    Yaz yaz;
    yaz.load(record);
    const int written = yaz_marc_write_iso2709(yaz.mt(), yaz.buffer());
    const QByteArray bytes = yaz.output();
    // A size other than needed means YAZ dropped something, so the record is refused rather than
    // written short; the whole record's length is checked only this way.
    if (written != 0 || bytes.size() != needed)
        throw ImportError(
            QStringLiteral("记录长%1字节，超过ISO 2709能写的长度（可改用MARCXML）").arg(needed));
    return bytes;
}

QByteArray toMarcXml(const MarcRecord& record) {
    Yaz yaz;
    yaz.load(record);
    yaz_marc_write_marcxml(yaz.mt(), yaz.buffer());
    return yaz.output();
}

QByteArray marcXmlCollection(const QByteArray& records) {
    // records must be <record> elements as toMarcXml made them, simply placed one after another.
    return kXmlHead + records + kXmlTail;
}

MarcRecord fromIso2709(const QByteArray& bytes, const QString& charset, QString* usedCharset) {
    Yaz yaz;
    // A result of zero or less means YAZ found no record in the bytes.
    if (yaz_marc_read_iso2709(yaz.mt(), bytes.constData(), int(bytes.size())) <= 0)
        throw ImportError(QStringLiteral("不是完整的ISO 2709记录"));
    // The given name is compared without case or surrounding blanks.
    QString from = charset.trimmed().toLower();
    if (from.isEmpty()) {
        // Leader position 9 is the MARC 21 character coding scheme, where 'a' means Unicode; the
        // size check keeps the index in range.
        if (bytes.size() > 9 && bytes[9] == 'a') {
            from = QStringLiteral("utf-8");
        } else if (isUtf8(bytes)) {
            from = QStringLiteral("utf-8");
        } else {
            // Which format it is decides between the two older character
            // sets: MARC-8 for MARC 21, the national one for CNMARC.
            yaz_marc_write_marcxml(yaz.mt(), yaz.buffer());
            const bool marc21 =
                yaz.output().contains("tag=\"245\"") || !yaz.output().contains("tag=\"200\"");
            from = marc21 ? QStringLiteral("marc8") : QStringLiteral("gb18030");
        }
    }
    // Both spellings of UTF-8 skip conversion, which has to be set before the tree below is built
    // so that its text arrives as UTF-8.
    if (from != QLatin1String("utf-8") && from != QLatin1String("utf8")) yaz.convertFrom(from);
    // The name reported is the one resolved, e.g. "marc8" for a non-UTF-8 MARC 21 record read with
    // no charset given.
    if (usedCharset) *usedCharset = from;
    xmlNode* tree = nullptr;
    if (yaz_marc_write_xml(yaz.mt(), &tree, "http://www.loc.gov/MARC21/slim", nullptr, nullptr) !=
            0 ||
        !tree)
        throw ImportError(QStringLiteral("不是完整的ISO 2709记录"));
    // The tree is freed with its children on every way out, including a throw from recordOf or the
    // check below.
    const std::unique_ptr<xmlNode, decltype(&xmlFreeNode)> owned(tree, &xmlFreeNode);
    QStringList comments;
    MarcRecord record = recordOf(tree, comments);
    // What YAZ found wrong in the record's structure it notes in it.
    if (!comments.isEmpty())
        throw ImportError(QStringLiteral("YAZ读不了这条记录：") +
                          comments.join(QStringLiteral("；")));
    // MARC-8 gives accented letters as a letter and a combining mark.
    if (from != QLatin1String("utf-8") && from != QLatin1String("utf8"))
        for (MarcField& f : record.fields) {
            // NFC merges a letter and its combining mark into one character, e.g. "e" with a
            // combining acute accent becomes "é".
            f.data = f.data.normalized(QString::NormalizationForm_C);
            for (MarcSubfield& s : f.subfields)
                s.value = s.value.normalized(QString::NormalizationForm_C);
        }
    return record;
}

// The whole text is given at once, so atEnd is true: a text cut short inside an element throws
// rather than yielding fewer records.
QList<MarcRecord> fromMarcXml(const QByteArray& xml) {
    XmlRecords reader;
    reader.addData(xml);
    QList<MarcRecord> records;
    MarcRecord record;
    while (reader.next(record, true)) records << record;
    return records;
}

std::optional<MarcSyntax> syntaxOf(const QByteArray& start) {
    QByteArray head = start;
    // A UTF-8 byte order mark and surrounding blanks are dropped before the first byte is judged.
    if (head.startsWith("\xef\xbb\xbf")) head = head.mid(3);
    head = head.trimmed();
    // A text starting with '<' counts as MARCXML only if "record" or "collection" appears in the
    // bytes given; FileReader gives its first 1024.
    if (head.startsWith('<'))
        return head.contains("record") || head.contains("collection")
                   ? std::optional(MarcSyntax::MarcXml)
                   : std::nullopt;
    // A leader: the record length, the base address, and "45" where the
    // lengths of the directory's parts stand.
    const auto digits = [&head](int from, int count) {
        return std::all_of(head.cbegin() + from, head.cbegin() + from + count,
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    // Positions 0–4 hold the record length, 12–16 the base address and 20–21 "45"; e.g. the leader
    // "00714cam  2200205 a 4500" passes.
    if (head.size() >= 24 && digits(0, 5) && digits(12, 5) && head.mid(20, 2) == "45")
        return MarcSyntax::Iso2709;
    return std::nullopt;
}

bool XmlRecords::next(MarcRecord& record, bool atEnd) {
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        switch (token) {
            case QXmlStreamReader::Invalid:
                // Read incrementally, the reader cannot tell that the text
                // ended with its outermost element.
                if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                    (!atEnd || (open_ == 0 && started_)))
                    return false;
                throw ImportError(QStringLiteral("MARCXML第%1行有错：%2")
                                      .arg(xml_.lineNumber())
                                      .arg(xml_.errorString()));
            case QXmlStreamReader::EndDocument:
                return false;
            case QXmlStreamReader::StartElement: {
                // open_ and started_ count every element, inside a record or not.
                ++open_;
                started_ = true;
                const auto name = xml_.name();
                if (name == QLatin1String("record")) {
                    // A new <record> discards any record and comments still being built.
                    current_ = MarcRecord{};
                    comments_.clear();
                    inRecord_ = true;
                } else if (!inRecord_) {
                    break;
                } else if (name == QLatin1String("controlfield") ||
                           name == QLatin1String("datafield")) {
                    field_ = MarcField{};
                    field_.tag = attribute(xml_, "tag");
                    field_.indicators =
                        indicatorsOf(attribute(xml_, "ind1"), attribute(xml_, "ind2"));
                } else if (name == QLatin1String("subfield")) {
                    code_ = subfieldCodeOf(attribute(xml_, "code"));
                }
                // text_ restarts at each element inside a record, so at an end tag it holds that
                // element's own text.
                text_.clear();
                break;
            }
            case QXmlStreamReader::Characters:
                // Text outside a record is dropped.
                if (inRecord_) text_ += xml_.text();
                break;
            case QXmlStreamReader::Comment:
                if (inRecord_) comments_ << xml_.text().toString().trimmed();
                break;
            case QXmlStreamReader::EndElement: {
                --open_;
                if (!inRecord_) break;
                const auto name = xml_.name();
                if (name == QLatin1String("leader")) {
                    current_.leader = text_;
                } else if (name == QLatin1String("controlfield")) {
                    field_.data = text_;
                    current_.fields << field_;
                } else if (name == QLatin1String("subfield")) {
                    field_.subfields << MarcSubfield{code_, text_};
                } else if (name == QLatin1String("datafield")) {
                    current_.fields << field_;
                } else if (name == QLatin1String("record")) {
                    inRecord_ = false;
                    // The record is moved out; current_ is set afresh at the next <record>.
                    record = std::move(current_);
                    return true;
                }
                break;
            }
            default:
                break;
        }
    }
}

FileReader::FileReader(const QString& path, const QString& charset)
    : path_(path), file_(path), charset_(charset) {
    if (!file_.open(QIODevice::ReadOnly))
        throw ImportError(QStringLiteral("无法打开文件“%1”：%2").arg(path, file_.errorString()));
    size_ = file_.size();
    // The first block serves both detection and parsing, and is hashed like every later block, so
    // digest() covers the file once it has been read to its end.
    buffer_ = file_.read(kBlock);
    hash_.addData(buffer_);
    // The syntax is judged on the first 1024 bytes only.
    const auto syntax = syntaxOf(buffer_.left(1024));
    if (!syntax)
        throw ImportError(QStringLiteral("文件“%1”不是MARC记录（ISO 2709或MARCXML）").arg(path));
    syntax_ = *syntax;
    if (syntax_ == MarcSyntax::MarcXml) {
        // MARCXML goes wholly to XmlRecords; buffer_ is left empty for it.
        xml_.addData(buffer_);
        buffer_.clear();
    }
}

FileReader::~FileReader() = default;

bool FileReader::fill() {
    // Once a read has returned nothing, no further reads are tried.
    if (ended_) return false;
    const QByteArray block = file_.read(kBlock);
    if (block.isEmpty()) {
        ended_ = true;
        return false;
    }
    hash_.addData(block);
    if (syntax_ == MarcSyntax::MarcXml) {
        xml_.addData(block);
    } else {
        // Bytes before start_ are already used, so dropping them first keeps buffer_ to the unread
        // tail plus the new block.
        buffer_.remove(0, start_);
        start_ = 0;
        buffer_ += block;
    }
    return true;
}

bool FileReader::next(MarcRecord& record) {
    if (syntax_ == MarcSyntax::Iso2709) return nextIso2709(record);
    for (;;) {
        // ended_ is passed as atEnd, so a text that stops early is an error only after the whole
        // file has been read.
        if (xml_.next(record, ended_)) {
            ++recordNumber_;
            // For MARCXML the position is the file's read offset, capped at its size, so it runs
            // ahead of the record by whatever is buffered.
            consumed_ = std::min(size_, file_.pos());
            return true;
        }
        if (ended_) return false;
        // When fill reaches the end it sets ended_, so the next pass either finds a last record or
        // returns false.
        fill();
    }
}

bool FileReader::nextIso2709(MarcRecord& record) {
    const auto left = [this] { return buffer_.size() - start_; };
    // Records may be separated by line breaks or an end-of-file mark.
    for (;;) {
        // consumed_ counts the skipped bytes too, so the offsets in error messages are offsets in
        // the file.
        while (start_ < buffer_.size() && (buffer_[start_] == '\n' || buffer_[start_] == '\r' ||
                                           buffer_[start_] == ' ' || buffer_[start_] == '\x1a')) {
            ++start_;
            ++consumed_;
        }
        // Only separators left in the buffer means another block is read; at the file's end there
        // is no further record.
        if (left() > 0) break;
        if (!fill()) return false;
    }
    // Reads until the five length digits are present, or the file ends.
    while (left() < 5 && fill()) {
    }
    const int number = recordNumber_ + 1;
    const auto broken = [&](const QString& why) {
        return ImportError(QStringLiteral("文件“%1”第%2条记录（第%3字节起）%4")
                               .arg(QFileInfo(path_).fileName())
                               .arg(number)
                               .arg(consumed_ + 1)
                               .arg(why));
    };
    const QByteArray digits = buffer_.mid(start_, 5);
    bool isNumber = digits.size() == 5;
    // Example: "00714" gives 714. A length below 25 cannot hold the 24-byte leader and a
    // terminator.
    const int length = isNumber ? digits.toInt(&isNumber) : 0;
    if (!isNumber || length < 25) throw broken(QStringLiteral("的记录头中没有记录长度"));
    // Reads blocks until the whole record is present or the file ends.
    while (left() < length && fill()) {
    }
    if (left() < length)
        throw broken(
            QStringLiteral("不完整：记录头说有%1字节，文件只剩%2字节").arg(length).arg(left()));
    // The byte the leader's length points to must end the record, e.g. byte 713 from start_ for a
    // length of 714.
    if (buffer_[start_ + length - 1] != kRecordEnd)
        throw broken(
            QStringLiteral("的长度不对：记录头说有%1字节，那里不是记录的结尾").arg(length));
    try {
        // The error names the record by its number and its 1-based starting byte in the file.
        record = fromIso2709(buffer_.mid(start_, length), charset_, &usedCharset_);
    } catch (const ImportError& e) {
        throw broken(QStringLiteral("：") + e.text());
    }
    // The position advances only after the record parsed, so after an error it still points at the
    // broken record.
    start_ += length;
    consumed_ += length;
    recordNumber_ = number;
    return true;
}

FileWriter::FileWriter(const QString& path, MarcSyntax syntax) : syntax_(syntax) {
    try {
        // StagedFile's errors become ImportError here, in put and in commit, so callers catch one
        // exception type.
        file_ = std::make_unique<StagedFile>(path);
    } catch (const FileError& e) {
        throw ImportError(e.text());
    }
    // A MARCXML file gets its collection head at once and its tail at commit.
    if (syntax_ == MarcSyntax::MarcXml) put(kXmlHead);
}

FileWriter::~FileWriter() = default;

void FileWriter::put(const QByteArray& bytes) {
    try {
        file_->write(bytes);
    } catch (const FileError& e) {
        throw ImportError(e.text());
    }
}

void FileWriter::write(const MarcRecord& record) {
    // The record is converted in full before anything is written, so a record that toIso2709
    // refuses leaves no partial bytes.
    put(syntax_ == MarcSyntax::Iso2709 ? toIso2709(record) : toMarcXml(record));
}

void FileWriter::commit() {
    // The tail goes in before commit, so the committed MARCXML is a complete collection.
    if (syntax_ == MarcSyntax::MarcXml) put(kXmlTail);
    try {
        file_->commit();
    } catch (const FileError& e) {
        throw ImportError(e.text());
    }
}

}  // namespace Marc
