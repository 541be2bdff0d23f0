/*
 * Builds the text of each book-form catalogue entry from database rows. selection() gives the SQL
 * for the entries and programmeStatement() the per-entry programme query, and readEntry and
 * readProgramme turn their rows into Entry and Programme values. titleLine, figuresLine and
 * programmeLine format single lines from those values. detailLines wraps the summaries into the
 * printed memo, while fileText writes a whole entry unwrapped with CR LF ends. Within one entry,
 * wrapParagraph carries its prefix from call to call, so only the first piece of a summary gets
 * "提要：".
 */
#include "print/bookform.h"

#include <QSqlQuery>

#include "core/gbk.h"
#include "print/money.h"

namespace BookForm {

QString T(const QVariant& value) {
    if (value.isNull()) return QString();
    const QString text = value.toString();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

// The getter lets both a query row and a report row feed one reader. A null bm_code converts to 0.
Entry readEntry(const std::function<QVariant(const QString&)>& value) {
    Entry e;
    e.code = value(QStringLiteral("bm_code")).toLongLong();
    e.type = value(QStringLiteral("jz_type"));
    e.bookno = value(QStringLiteral("bm_bookno"));
    e.bookid = value(QStringLiteral("bm_bookid"));
    e.name = value(QStringLiteral("bm_name"));
    e.author = value(QStringLiteral("bm_author"));
    e.publish = value(QStringLiteral("bm_publish"));
    e.pdate = value(QStringLiteral("bm_pdate"));
    e.number = value(QStringLiteral("bm_number"));
    e.price = value(QStringLiteral("bm_price"));
    e.runningTime = value(QStringLiteral("bm_long"));
    e.link = value(QStringLiteral("bm_link"));
    e.date = value(QStringLiteral("bm_date"));
    e.summary = value(QStringLiteral("bm_summaary"));
    return e;
}

Programme readProgramme(const QSqlQuery& q) {
    Programme p;
    p.title = q.value(QStringLiteral("jm_title"));
    p.runningTime = q.value(QStringLiteral("jm_long"));
    p.link = q.value(QStringLiteral("jm_link"));
    p.summary = q.value(QStringLiteral("jm_summaary"));
    return p;
}

// The hand-over condition is wrapped in parentheses so that an "or" inside it cannot escape the
// date conditions before it. Each date line arrives already starting with "  and ".
SqlText selection(const ReportRange& range, const QString& handOver) {
    SqlText sql{QStringLiteral("select bm_code,jz_type,bm_bookno,bm_bookid,"),
                QStringLiteral("        bm_name,bm_author,bm_publish,bm_pdate,"),
                QStringLiteral("        bm_number,bm_price,bm_long,bm_subject,"),
                QStringLiteral("        bm_link,bm_date,bm_user,bm_summaary "),
                QStringLiteral("from lib_bianma,lib_jiezhilx "),
                QStringLiteral("where bm_jiezhi=jz_id ")};
    for (const QString& line : dateLines(range, QStringLiteral("  and "))) sql << line;
    if (!handOver.isEmpty()) sql << QStringLiteral("  and (") + handOver + QStringLiteral(")");
    sql << QStringLiteral("order by jz_type,bm_code ");
    return sql;
}

SqlText programmeStatement() {
    // Without jm_id a server may return equal orders in storage order, which
    // changes when a programme is edited; the numbering in print would follow.
    return SqlText{
        QStringLiteral("select jm_order,jm_title,jm_long,jm_link,jm_summaary from lib_jiemu"),
        QStringLiteral("where jm_code=?"), QStringLiteral("order by jm_order,jm_id")};
}

// The separators are written even when a field is empty: a name "A" with the rest null gives "A； -
// ".
QString titleLine(const Entry& e) {
    return T(e.name) + QStringLiteral("；") + T(e.author) + QStringLiteral(" - ") + T(e.publish) +
           QLatin1Char(' ') + T(e.pdate);
}

QString priceText(const QVariant& price) {
    return Money::plain(Money::cents(price));
}

// A null value gives "0", and so does any text that does not convert to a whole number.
QString wholeText(const QVariant& number) {
    return QString::number(number.isNull() ? 0 : number.toLongLong());
}

// For example, price 12.5, running time 90, number 2 and no link give "12.50元  共90分钟  数量：2".
QString figuresLine(const Entry& e) {
    QString line = priceText(e.price) + QStringLiteral("元  共") + wholeText(e.runningTime) +
                   QStringLiteral("分钟  数量：") + wholeText(e.number);
    const QString link = T(e.link);
    if (!link.isEmpty()) line += QStringLiteral("  相关连接：") + link;
    return line;
}

// For example, n 3, title "X" and running time 5 give "   3.X[5']".
QString programmeLine(int n, const Programme& p) {
    QString line = QStringLiteral("   ") + QString::number(n) + QLatin1Char('.') + T(p.title) +
                   QLatin1Char('[') + wholeText(p.runningTime) + QStringLiteral("']");
    const QString link = T(p.link);
    if (!link.isEmpty()) line += QStringLiteral("  相关连接：") + link;
    return line;
}

namespace {
// CR LF is replaced before a lone CR, so the pair becomes one LF rather than two: "a\r\nb\rc"
// gives "a\nb\nc".
QString withLf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

// An empty summary still gives one empty paragraph, and a trailing break gives a trailing empty
// one.
QStringList paragraphs(const QString& summary) {
    return withLf(summary).split(QLatin1Char('\n'));
}

// The text is brought to LF first, so that an existing CR LF does not turn into CR CR LF.
QString withCrLf(const QString& summary) {
    return withLf(summary).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void wrapParagraph(const QString& paragraph, QString& prefix, QStringList& lines, int width) {
    for (const QString& piece : Gbk::wrap(paragraph, width)) {
        lines << prefix + piece;
        prefix = kContinuation;
    }
}

// prefix is reset to the six blanks before the programmes. If the entry summary added no line,
// prefix would still be "提要：", and without the reset the first programme summary would take it.
QStringList detailLines(const Entry& e, const QList<Programme>& programmes) {
    QStringList lines;
    QString prefix = kSummaryPrefix;
    for (const QString& paragraph : paragraphs(T(e.summary)))
        wrapParagraph(paragraph, prefix, lines);
    lines << QStringLiteral("节目列表：");
    prefix = kContinuation;
    int n = 0;
    for (const Programme& p : programmes) {
        lines << programmeLine(++n, p);
        for (const QString& paragraph : paragraphs(T(p.summary)))
            wrapParagraph(paragraph, prefix, lines);
    }
    return lines;
}

// Unlike detailLines, nothing here is wrapped; breaks inside a summary become CR LF. A null call
// number writes one blank, but an empty non-null one writes an empty line.
QString fileText(const Entry& e, const QList<Programme>& programmes) {
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    text += (e.bookno.isNull() ? QStringLiteral(" ") : T(e.bookno)) + crlf;
    text += titleLine(e) + crlf;
    text += figuresLine(e) + crlf;
    // The "提要：" line is written even when the summary is empty.
    text += kSummaryPrefix + withCrLf(T(e.summary)) + crlf;
    text += QStringLiteral("节目列表：") + crlf;
    int n = 0;
    for (const Programme& p : programmes) {
        text += programmeLine(++n, p) + crlf;
        const QString summary = T(p.summary);
        // A programme summary gets its own five-blank line only when it has text.
        if (!summary.isEmpty()) text += QStringLiteral("     ") + withCrLf(summary) + crlf;
    }
    // Three lines, each holding one blank, close every entry.
    text += QStringLiteral(" \r\n \r\n \r\n");
    return text;
}

}  // namespace BookForm
