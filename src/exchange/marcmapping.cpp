/*
 * Builds MARC 21 and CNMARC records from catalogue items, and reads items back from records, both
 * steered by a mapping table built into the program's resources. The table is parsed once into
 * rows, each naming a value's place (tag, indicators, subfield code) per flavour, plus fallback
 * places. recordOf writes the coded control and fixed fields itself, then puts each item value at
 * its row's place, merging values that share a tag and indicators. itemOf reads each value from
 * the first place that holds one, splits programmes out of the contents field and lists what
 * neither the table nor the fixed set covers.
 */
#include "exchange/marcmapping.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

#include "data/mediarecordtype.h"

namespace {

// Indexes into a row's two-element places and alsoRead arrays, in the order of the MarcFlavour
// enumerators.
constexpr int kMarc21 = int(MarcFlavour::Marc21);
constexpr int kCnmarc = int(MarcFlavour::Cnmarc);

// "245 00 $a" (or "245 $a" in the also-read columns); "—" is none.
MarcPlace placeOf(const QString& text) {
    // "245 00 $a" gives tag "245", indicators "00" and code 'a'; "245 $a" gets two blank
    // indicators, and "#" in the indicators stands for a blank. Text that does not match yields a
    // default MarcPlace with an empty tag, which isValid reports as not valid.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{3})(?:\\s+([0-9a-z#]{2}))?\\s+\\$([0-9a-z])$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) return {};
    QString indicators = m.captured(2);
    indicators.replace(QLatin1Char('#'), QLatin1Char(' '));
    return {m.captured(1), indicators.isEmpty() ? QStringLiteral("  ") : indicators,
            m.captured(3).at(0).toLatin1()};
}

// Splits a cell on ';' and keeps the valid places in order, so "245 $b; 246 $a" gives two places
// and an empty cell gives none.
QList<MarcPlace> placesOf(const QString& text) {
    QList<MarcPlace> places;
    for (const QString& part : text.split(QLatin1Char(';')))
        if (const MarcPlace place = placeOf(part); place.isValid()) places << place;
    return places;
}

// Throws std::logic_error when the resource cannot be opened.
QList<MarcMappingRow> readMapping() {
    QFile file(QStringLiteral(":/exchange/marc-mapping.md"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("the MARC mapping table is missing");
    QList<MarcMappingRow> rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only lines whose first cell starts with a backquoted key count, so headers, separator
        // lines and prose are skipped.
        if (!line.startsWith(QStringLiteral("| `"))) continue;
        const QStringList cells = line.split(QLatin1Char('|'));
        // Splitting on '|' leaves an empty piece before the leading bar, so cells[1] is the key
        // and cells[3] to cells[6] are the four place columns.
        if (cells.size() < 8) continue;
        MarcMappingRow row;
        row.key = cells[1].trimmed().remove(QLatin1Char('`'));
        row.caption = cells[2].trimmed();
        row.places[kMarc21] = placeOf(cells[3]);
        row.places[kCnmarc] = placeOf(cells[4]);
        row.alsoRead[kMarc21] = placesOf(cells[5]);
        row.alsoRead[kCnmarc] = placesOf(cells[6]);
        rows << row;
    }
    return rows;
}

// Adds the minutes unit; used both in the extent text and in a programme's duration subfield.
QString minutesText(const QString& minutes) {
    return QStringLiteral("%1分钟").arg(minutes);
}

// Folds case, then drops "ISBN", hyphens and blanks before the test. The result must be nine
// digits plus a digit or X, or thirteen digits starting 978 or 979. "ISBN 7-302-02368-9" becomes
// "7302023689" and passes.
bool isIsbn(const QString& bookid) {
    QString digits = bookid.toUpper();
    digits.remove(QStringLiteral("ISBN"));
    static const QRegularExpression separators(QStringLiteral("[-\\s]"));
    digits.remove(separators);
    static const QRegularExpression isbn(QStringLiteral("^(\\d{9}[\\dX]|97[89]\\d{10})$"));
    return isbn.match(digits).hasMatch();
}

// Non-numeric or negative texts become 0, since toInt yields 0 when it fails.
int positive(const QString& number) {
    return std::max(0, number.trimmed().toInt());
}

// The first four-digit run from 1500 to 2099, so "2003.5" gives "2003"; an empty text when there
// is none.
QString year(const QString& pdate) {
    static const QRegularExpression form(QStringLiteral("(1[5-9]\\d\\d|20\\d\\d)"));
    return form.match(pdate).captured(1);
}

// Builds the 008 text: the entry date as six digits, a date part that depends on whether a year
// was found, a stretch chosen by record type, then fixed language and source codes.
QString marc21Fixed(const MarcItem& item, const QDate& entered) {
    const QString y = year(item.pdate);
    QString f = entered.toString(QStringLiteral("yyMMdd"));
    // With no year a fixed placeholder is written; otherwise "s", the year and four blanks.
    f += y.isEmpty() ? QStringLiteral("nuuuu    ")
                     : QStringLiteral("s") + y + QStringLiteral("    ");
    f += QStringLiteral("xx ");
    // In the default branch minutes are written as three digits: 75 gives "075", 0 gives "---" and
    // 1200 gives "000".
    const int minutes = positive(item.runningTime);
    switch (item.recordType) {
        case 'i':
        case 'j':
            f += item.recordType == 'j' ? QStringLiteral("uu") : QStringLiteral("nn");
            f += QStringLiteral("n         ");
            f += item.recordType == 'j' ? QStringLiteral("  ") : QStringLiteral("z ");
            f += QStringLiteral(" n ");
            break;
        case 'm':
            f += QStringLiteral("        u         ");
            // Drops the last of the eighteen characters just appended, leaving seventeen for this
            // type.
            f.chop(1);
            break;
        default:
            f += minutes == 0    ? QStringLiteral("---")
                 : minutes > 999 ? QStringLiteral("000")
                                 : QStringLiteral("%1").arg(minutes, 3, 10, QLatin1Char('0'));
            f += QStringLiteral("            ");
            // Type 'g' gets 'v' here; every other type reaching this branch gets 'b'.
            f += item.recordType == 'g' ? QLatin1Char('v') : QLatin1Char('b');
            f += QLatin1Char('u');
            break;
    }
    f += QStringLiteral("chi d");
    return f;
}

// Only 'g', 'i', 'j' and 'm' have their own text; every other type falls to the short default.
QString marc21Physical(char recordType) {
    switch (recordType) {
        case 'g':
            return QStringLiteral("vu uuuuuu");
        case 'i':
        case 'j':
            return QStringLiteral("su uuuuuuuuuuu");
        case 'm':
            return QStringLiteral("cu uuu");
        default:
            return QStringLiteral("ou");
    }
}

// The 100$a text is the eight-digit entry date, a 'd', then the year or four blanks when none is
// found, then a fixed tail.
QString cnmarcProcessing(const MarcItem& item, const QDate& entered) {
    const QString y = year(item.pdate);
    return entered.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("d") +
           (y.isEmpty() ? QStringLiteral("    ") : y) + QStringLiteral("    u  y0chiy50      ea");
}

// A value as ISBD punctuation leaves it at the end of a subfield: "Title /".
QString withoutPunctuation(const QString& text) {
    // Removes one trailing mark, then trims again. The mark is either a blank-preceded '/', ':',
    // ';' or '=' (as in "Title /"), or a bare ',', ';' or ':' (as in "Smith,").
    static const QRegularExpression trailing(QStringLiteral("(\\s+[/:;=]|[,;:])\\s*$"));
    return text.trimmed().remove(trailing).trimmed();
}

// "1:35:20" gives 95, taking hours and minutes and dropping seconds. A two-part "95:20" gives 95
// as minutes. Without a colon form the first digit run is used, and text without digits gives 0.
int minutesOf(const QString& text) {
    static const QRegularExpression clock(QStringLiteral("(\\d+):(\\d\\d)(?::(\\d\\d))?"));
    if (const auto m = clock.match(text); m.hasMatch())
        return m.captured(3).isEmpty() ? m.captured(1).toInt()
                                       : m.captured(1).toInt() * 60 + m.captured(2).toInt();
    static const QRegularExpression number(QStringLiteral("(\\d+)"));
    return number.match(text).captured(1).toInt();
}

}  // namespace

// Parsed on the first call only; if readMapping throws, the static stays uninitialised and the
// next call tries again.
const QList<MarcMappingRow>& marcMapping() {
    static const QList<MarcMappingRow> rows = readMapping();
    return rows;
}

// Linear search in table order; the first row wins if a key repeats.
const MarcMappingRow& marcMappingRow(const QString& key) {
    for (const MarcMappingRow& row : marcMapping())
        if (row.key == key) return row;
    throw std::logic_error("no row in the MARC mapping table for " + key.toStdString());
}

// Control fields go straight into r.fields, while data fields collect in a separate list that is
// sorted and appended at the end, so 001, 007 and 008 come first.
MarcRecord recordOf(const MarcItem& item, MarcFlavour flavour) {
    MarcRecord r;
    const bool marc21 = flavour == MarcFlavour::Marc21;
    // CNMARC leaders take the UNIMARC letter for the item's type, MARC 21 leaders the item's own
    // letter.
    const char type = marc21 ? item.recordType : MediaRecordType::unimarcOf(item.recordType);
    r.leader = marc21 ? QStringLiteral("00000n%1m a2200000 c 4500").arg(QLatin1Char(type))
                      : QStringLiteral("00000n%1m  2200000   450 ").arg(QLatin1Char(type));
    // An item without a catalogue date gets today's date in the fixed fields.
    const QDate entered = item.catalogued.isValid() ? item.catalogued : QDate::currentDate();
    if (!item.code.isEmpty()) r.addControl(QStringLiteral("001"), item.code);
    QList<MarcField> data;
    if (marc21) {
        r.addControl(QStringLiteral("007"), marc21Physical(item.recordType));
        r.addControl(QStringLiteral("008"), marc21Fixed(item, entered));
    } else {
        data << MarcField{QStringLiteral("100"),
                          {},
                          QStringLiteral("  "),
                          {{'a', cnmarcProcessing(item, entered)}}};
        data << MarcField{
            QStringLiteral("101"), {}, QStringLiteral("0 "), {{'a', QStringLiteral("chi")}}};
        // Three-digit minutes for 115$a; here both 0 and values over 999 become "---".
        const QString minutes =
            positive(item.runningTime) == 0 || positive(item.runningTime) > 999
                ? QStringLiteral("---")
                : QStringLiteral("%1").arg(positive(item.runningTime), 3, 10, QLatin1Char('0'));
        if (type == 'g')
            data << MarcField{
                QStringLiteral("115"),
                {},
                QStringLiteral("  "),
                {{'a', QStringLiteral("c") + minutes + QString(16, QLatin1Char('|'))}}};
        else if (type == 'i' || type == 'j')
            data << MarcField{QStringLiteral("126"),
                              {},
                              QStringLiteral("  "),
                              {{'a', QString(15, QLatin1Char('|'))}}};
        else if (type == 'l')
            data << MarcField{QStringLiteral("135"),
                              {},
                              QStringLiteral("  "),
                              {{'a', QString(13, QLatin1Char('|'))}}};
    }

    // Values that share a tag and indicators go into one field, in the
    // order of the table.
    const auto put = [&](const char* key, const QString& value) {
        // Throws std::logic_error for a key without a row. A place marked none, or a blank value,
        // writes nothing.
        const MarcPlace& place = marcMappingRow(QString::fromLatin1(key)).place(flavour);
        if (!place.isValid() || value.trimmed().isEmpty()) return;
        // Only tag and indicators are compared, so "245 00 $a" and "245 00 $c" share one field,
        // while "245 10 $a" starts another.
        for (MarcField& f : data)
            if (f.tag == place.tag && f.indicators == place.indicators) {
                f.subfields << MarcSubfield{place.code, value.trimmed()};
                return;
            }
        data << MarcField{place.tag, {}, place.indicators, {{place.code, value.trimmed()}}};
    };
    // The identifier goes to one row or the other by its ISBN form. The order of these calls fixes
    // the subfield order inside merged fields.
    put(isIsbn(item.bookid) ? "isbn" : "otherNumber", item.bookid);
    put("title", item.name);
    put("mediaType", item.mediaType);
    put("author", item.author);
    put("publisher", item.publish);
    put("date", item.pdate);
    put("callNumber", item.bookno);
    // A price of 12.5 is written "CNY12.50"; zero, negative or non-numeric prices are left out.
    if (item.price.toDouble() > 0)
        put("price", QStringLiteral("CNY") + QString::number(item.price.toDouble(), 'f', 2));
    const int pieces = positive(item.number);
    const int minutes = positive(item.runningTime);
    // Two pieces and 95 minutes give "2件 (95分钟)". With no pieces, trimming leaves "(95分钟)". With
    // neither, the text is empty and put skips it.
    QString extent = pieces > 0 ? QStringLiteral("%1件").arg(pieces) : QString();
    if (minutes > 0) extent += QStringLiteral(" (%1)").arg(minutesText(QString::number(minutes)));
    put("extent", extent.trimmed());
    // HHMMSS with seconds always "00": 95 minutes gives "013500".
    if (minutes > 0)
        put("duration", QStringLiteral("%1%2%3")
                            .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                            .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                            .arg(QStringLiteral("00")));
    put("subject", item.subject);
    put("summary", item.summary);
    put("link", item.link);

    // Each programme becomes its own field rather than merging through put: its title first, then
    // a duration and a link only when present.
    const MarcPlace& title = marcMappingRow(QStringLiteral("programmeTitle")).place(flavour);
    const MarcPlace& duration = marcMappingRow(QStringLiteral("programmeDuration")).place(flavour);
    const MarcPlace& link = marcMappingRow(QStringLiteral("programmeLink")).place(flavour);
    for (const MarcItem::Programme& p : item.programmes) {
        MarcField f{title.tag, {}, title.indicators, {{title.code, p.title.trimmed()}}};
        if (positive(p.runningTime) > 0)
            f.subfields << MarcSubfield{duration.code,
                                        minutesText(QString::number(positive(p.runningTime)))};
        if (!p.link.trimmed().isEmpty()) f.subfields << MarcSubfield{link.code, p.link.trimmed()};
        data << f;
    }
    // stable_sort keeps put order among fields of one tag; tags are three-digit texts, so text
    // order matches numeric order.
    std::stable_sort(data.begin(), data.end(),
                     [](const MarcField& a, const MarcField& b) { return a.tag < b.tag; });
    r.fields += data;
    return r;
}

MarcReading itemOf(const MarcRecord& record) {
    MarcReading reading;
    reading.flavour = flavourOf(record);
    const int f = int(reading.flavour);
    const bool marc21 = reading.flavour == MarcFlavour::Marc21;
    // MARC 21 records from other catalogues carry ISBD punctuation unless
    // their leader says it was left out.
    const QChar form = record.leader.size() > 18 ? record.leader.at(18) : QLatin1Char(' ');
    const bool punctuated = marc21 && form != QLatin1Char('c') && form != QLatin1Char('n');
    const auto clean = [punctuated](const QString& v) {
        return punctuated ? withoutPunctuation(v) : v.trimmed();
    };

    // Holds "tag$code" paths and bare control tags. The extras cover what recordOf writes outside
    // the table, and the subtitles read directly below.
    QSet<QString> known{QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("005")};
    if (marc21)
        known += {QStringLiteral("007"), QStringLiteral("008"), QStringLiteral("245$b")};
    else
        known += {QStringLiteral("100$a"), QStringLiteral("101$a"), QStringLiteral("115$a"),
                  QStringLiteral("126$a"), QStringLiteral("135$a"), QStringLiteral("200$e")};
    // Every place of every row, main and also-read, counts as known, whether or not this function
    // reads that row.
    for (const MarcMappingRow& row : marcMapping()) {
        QList<MarcPlace> places = row.alsoRead[f];
        if (row.places[f].isValid()) places.prepend(row.places[f]);
        for (const MarcPlace& p : places) known << p.tag + QLatin1Char('$') + QLatin1Char(p.code);
    }
    // A field with one of these tags is checked subfield by subfield; any other tag is reported
    // whole.
    QSet<QString> knownTags;
    for (const QString& k : known) knownTags << k.left(3);

    // The value at the first place of a row that has one; repeated fields
    // joined with a blank.
    const auto valueOf = [&](const char* key) {
        // Indicators are ignored when reading: every field with the tag is searched. A value that
        // cleans to empty is skipped, so a later place can still answer.
        const MarcMappingRow& row = marcMappingRow(QString::fromLatin1(key));
        QList<MarcPlace> places = row.alsoRead[f];
        if (row.places[f].isValid()) places.prepend(row.places[f]);
        for (const MarcPlace& p : places) {
            QStringList values;
            for (const MarcField* field : record.fieldsOf(p.tag))
                for (const QString& v : field->subfieldsOf(p.code))
                    if (!clean(v).isEmpty()) values << clean(v);
            if (!values.isEmpty()) return values.join(QLatin1Char(' '));
        }
        return QString();
    };

    MarcItem& item = reading.item;
    item.code =
        record.field(QStringLiteral("001")) ? record.field(QStringLiteral("001"))->data : QString();
    // Falls back to otherNumber when no ISBN place holds a value, matching how recordOf chose
    // between the two rows.
    QString bookid = valueOf("isbn");
    if (bookid.isEmpty()) bookid = valueOf("otherNumber");
    // "7-302-02368-9 (平装)": the number without its qualifier.
    item.bookid =
        bookid.section(QStringLiteral(" ("), 0, 0).section(QStringLiteral(" :"), 0, 0).trimmed();
    item.name = valueOf("title");
    // The subtitle is appended only when the title's main place has a value, not just a fallback
    // place. MARC 21 joins with " : ", CNMARC with a full-width colon.
    const QString subtitle = marc21 ? record.value(QStringLiteral("245"), 'b')
                                    : record.value(QStringLiteral("200"), 'e');
    if (!subtitle.isEmpty() && record.value(marcMappingRow(QStringLiteral("title")).places[f].tag,
                                            marcMappingRow(QStringLiteral("title")).places[f].code)
                                       .size() > 0)
        item.name += (marc21 ? QStringLiteral(" : ") : QStringLiteral("：")) + clean(subtitle);
    // Square brackets anywhere are removed, so "[videorecording]" reads "videorecording".
    item.mediaType =
        valueOf("mediaType").remove(QLatin1Char('[')).remove(QLatin1Char(']')).trimmed();
    item.author = valueOf("author");
    item.publish = valueOf("publisher");
    item.pdate = valueOf("date");
    // A trailing '.' is dropped from the date only in punctuated records.
    if (punctuated && item.pdate.endsWith(QLatin1Char('.'))) item.pdate.chop(1);
    item.bookno = valueOf("callNumber");
    static const QRegularExpression amount(QStringLiteral("(\\d+(?:\\.\\d+)?)"));
    // The first number in the price text: "CNY12.50" gives "12.50"; with none, item.price stays
    // empty.
    if (const auto m = amount.match(valueOf("price")); m.hasMatch()) item.price = m.captured(1);
    const QString extent = valueOf("extent");
    static const QRegularExpression pieces(QStringLiteral("^\\s*(\\d+)"));
    // The leading digits of the extent: "2件 (95分钟)" gives "2".
    if (const auto m = pieces.match(extent); m.hasMatch()) item.number = m.captured(1);
    const QString hms = valueOf("duration");
    static const QRegularExpression clock(QStringLiteral("^(\\d+)(\\d\\d)(\\d\\d)$"));
    static const QRegularExpression inExtent(QStringLiteral("(\\d+)\\s*(?:分钟|分|min)"));
    // Minutes come from HHMMSS, with 30 or more seconds rounding up: "013500" gives 95 and
    // "013530" gives 96. Failing that, a number before a minute unit in the extent is used, so
    // "(95分钟)" gives 95.
    if (const auto m = clock.match(hms); m.hasMatch())
        item.runningTime = QString::number(m.captured(1).toInt() * 60 + m.captured(2).toInt() +
                                           (m.captured(3).toInt() >= 30 ? 1 : 0));
    else if (const auto e = inExtent.match(extent); e.hasMatch())
        item.runningTime = e.captured(1);
    item.subject = valueOf("subject");
    item.summary = valueOf("summary");
    item.link = valueOf("link");
    // Leader position 6 goes through MediaRecordType::fromLeader; a zero result keeps the item's
    // default type 'o'.
    const QChar leaderType = record.leader.size() > 6 ? record.leader.at(6) : QLatin1Char(' ');
    if (const char kind = MediaRecordType::fromLeader(leaderType.toLatin1(), !marc21))
        item.recordType = kind;

    const MarcMappingRow& titleRow = marcMappingRow(QStringLiteral("programmeTitle"));
    const MarcPlace& title = titleRow.places[f];
    const MarcPlace& duration = marcMappingRow(QStringLiteral("programmeDuration")).places[f];
    const MarcPlace& link = marcMappingRow(QStringLiteral("programmeLink")).places[f];
    QList<char> formatted;  // contents given as one text: "A -- B -- C"
    // Also-read places of the programme title that share its tag name the codes holding a whole
    // contents text.
    for (const MarcPlace& p : titleRow.alsoRead[f])
        if (p.tag == title.tag) formatted << p.code;
    // Subfields are walked in order: a title subfield opens a programme, and duration and link
    // subfields attach to the latest one. A formatted subfield "A -- B -- C" yields three
    // programmes and resets current, so a duration after it attaches to none.
    for (const MarcField* field : record.fieldsOf(title.tag)) {
        MarcItem::Programme* current = nullptr;
        for (const MarcSubfield& s : field->subfields) {
            if (s.code == title.code) {
                item.programmes << MarcItem::Programme{clean(s.value), {}, {}};
                current = &item.programmes.last();
            } else if (formatted.contains(s.code)) {
                for (const QString& part : s.value.split(QStringLiteral("--")))
                    if (!clean(part).isEmpty())
                        item.programmes << MarcItem::Programme{clean(part), {}, {}};
                current = nullptr;
            } else if (current && s.code == duration.code) {
                // The duration is reduced to minutes, so "1:35:20" becomes "95".
                current->runningTime = QString::number(minutesOf(s.value));
            } else if (current && s.code == link.code) {
                current->link = s.value.trimmed();
            }
        }
    }

    // listed keeps each unknown entry once, in the order first met.
    QSet<QString> listed;
    for (const MarcField& field : record.fields) {
        QStringList unknown;
        // A known control tag yields nothing, and a known data tag yields only its unmapped
        // subfields as "tag$code".
        if (!knownTags.contains(field.tag)) {
            unknown << field.tag;
        } else if (!field.isControl()) {
            for (const MarcSubfield& s : field.subfields) {
                const QString where = field.tag + QLatin1Char('$') + QLatin1Char(s.code);
                if (!known.contains(where)) unknown << where;
            }
        }
        for (const QString& u : unknown)
            if (!listed.contains(u)) {
                listed << u;
                reading.unmapped << u;
            }
    }
    return reading;
}
