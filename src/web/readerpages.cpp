/*
 * Builds the reader's HTML pages as UTF-8 bytes. Each public page function assembles a body from
 * escaped pieces and hands it to layout, which wraps it in the shared head, header and navigation.
 * Catalogue text is escaped before it goes into markup, while body strings already built from
 * escaped pieces are inserted as they are. Paging and back-to-first-page links come from
 * searchAddress, so they repeat the reader's search.
 */
#include "web/readerpages.h"

#include <QRegularExpression>
#include <QUrl>

namespace ReaderPages {
namespace {

const QString kCatalogueName = QStringLiteral("影音资料目录");

// The site name is the school name, a blank and the catalogue name, or the catalogue name alone
// when no school name is set. title and site are escaped here, but body is inserted raw, so
// callers must escape what they put in it. The multi-argument arg fills all placeholders in one
// pass, so a "%1" inside a title is not substituted again.
QString layout(const QString& schoolName, const QString& title, const QString& body) {
    const QString site =
        schoolName.isEmpty() ? kCatalogueName : schoolName + QLatin1Char(' ') + kCatalogueName;
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>%1 - %2</title>\n<link rel=\"stylesheet\" href=\"/static/style.css\">\n"
               "<link rel=\"icon\" href=\"/static/icon.png\">\n"
               "</head>\n<body>\n<header><a class=\"site\" href=\"/\">%2</a>\n<nav>"
               "<a href=\"/\">检索</a> <a href=\"/new\">新到资料</a> <a "
               "href=\"/types\">按类型浏览</a>"
               "</nav></header>\n<main>\n%3</main>\n</body>\n</html>\n")
        .arg(escaped(title), escaped(site), body);
}

// An empty value gives nothing, so a record lists only the facts it has. The caption goes in
// unescaped and must be plain text.
QString field(const QString& caption, const QString& value) {
    if (value.isEmpty()) return QString();
    return QStringLiteral("<dt>%1</dt><dd>%2</dd>\n").arg(caption, escaped(value));
}

// A link stored in the catalogue is a link only when it leads to a web page.
QString linkOrText(const QString& link) {
    // Parsed in strict mode, with the scheme lowercased so "HTTPS:" counts. mailto:, javascript:,
    // relative or unparsable text is shown escaped and not linked. The same escaped text serves as
    // both the href and the visible text.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return escaped(link);
    return QStringLiteral("<a href=\"%1\" rel=\"nofollow noopener noreferrer\">%1</a>")
        .arg(escaped(link));
}

// Splits on CRLF, CR or LF and drops lines that are blank after trimming: "a\r\n\r\n b" gives
// "<p>a</p><p>b</p>".
QString paragraphs(const QString& text) {
    QString html;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!line.trimmed().isEmpty())
            html += QStringLiteral("<p>%1</p>").arg(escaped(line.trimmed()));
    return html;
}

// The first option has an empty value, which readSearchForm reads as no type filter. An option is
// selected when the optional type equals its code, so none is when no type is set. maxlength only
// limits the browser; readSearchForm still cuts longer text.
QString searchForm(const SearchView& view) {
    const ReaderSearch& s = view.form.search;
    QString options = QStringLiteral("<option value=\"\">全部类型</option>");
    for (const MediaType& type : view.types)
        options += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                       .arg(QString::number(type.code),
                            s.type == type.code ? QStringLiteral(" selected") : QString(),
                            escaped(type.name));
    const bool newest = s.order == ReaderOrder::Newest;
    return QStringLiteral(
               "<form class=\"search\" method=\"get\" action=\"%1\" role=\"search\">\n"
               "<input type=\"search\" name=\"q\" value=\"%2\" maxlength=\"%3\" "
               "placeholder=\"题名、责任者、主题词、标准编号或索取号\" aria-label=\"检索词\">\n"
               "<select name=\"type\" aria-label=\"媒体类型\">%4</select>\n"
               "<select name=\"order\" aria-label=\"排列顺序\"><option "
               "value=\"title\"%5>按题名拼音</option>"
               "<option value=\"new\"%6>最新编目在前</option></select>\n"
               "<button type=\"submit\">检索</button>\n</form>\n")
        .arg(escaped(view.path), escaped(s.text), QString::number(kMaxSearchLength), options,
             newest ? QString() : QStringLiteral(" selected"),
             newest ? QStringLiteral(" selected") : QString());
}

// Author, publisher, date and type name are joined by " / ", skipping empty ones. An item with
// only author "A" and type "B" shows "A / B". The call number span appears only when there is one.
QString itemLine(const ItemSummary& item) {
    QStringList facts;
    for (const QString& fact : {item.author, item.publisher, item.publicationDate, item.typeName})
        if (!fact.isEmpty()) facts << escaped(fact);
    QString codes;
    if (!item.callNumber.isEmpty())
        codes +=
            QStringLiteral("<span class=\"callno\">索取号 %1</span>").arg(escaped(item.callNumber));
    const QString title = item.title.isEmpty() ? QStringLiteral("（无题名）") : item.title;
    return QStringLiteral("<li><a href=\"/item/%1\">%2</a><div class=\"facts\">%3</div>%4</li>\n")
        .arg(QString::number(item.code), escaped(title), facts.join(QStringLiteral(" / ")), codes);
}

}  // namespace

// Replaces the five characters that can end element text or a quoted attribute (&, <, >, " and ')
// with entities and copies every other character. The reserve allows one eighth extra for the
// longer entities. Because & is replaced too, entities already in the text are shown literally
// rather than read.
QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\'':
                out += QLatin1String("&#39;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QByteArray searchPage(const QString& schoolName, const SearchView& view) {
    const ReaderSearch& s = view.form.search;
    QString body = QStringLiteral("<h1>%1</h1>\n").arg(escaped(view.heading)) + searchForm(view);
    if (view.form.textTooLong)
        body += QStringLiteral(
                    "<p class=\"notice\">检索词太长：最多 %1 个字。下面是按前 %1 个字检索的结果，"
                    "请缩短检索词后再试。</p>\n")
                    .arg(kMaxSearchLength);
    // An empty page reached with an after or before cursor means the reader paged past the end, so
    // the link leads to the same search with no cursor. Without a cursor, the search matched
    // nothing.
    if (view.page.items.isEmpty()) {
        body +=
            (s.after || s.before)
                ? QStringLiteral(
                      "<p class=\"empty\">这一页没有资料了。<a href=\"%1\">回到第一页</a></p>\n")
                      .arg(escaped(searchAddress(view.path, s)))
                : QStringLiteral("<p class=\"empty\">没有找到符合条件的资料。</p>\n");
    } else {
        body += QStringLiteral("<ol class=\"results\">\n");
        for (const ItemSummary& item : view.page.items) body += itemLine(item);
        body += QStringLiteral("</ol>\n");
    }
    // previousBefore becomes a before= link and nextAfter an after= link; the pager is left out
    // when neither exists.
    QStringList pager;
    if (view.page.previousBefore)
        pager << QStringLiteral("<a rel=\"prev\" href=\"%1\">« 上一页</a>")
                     .arg(escaped(
                         searchAddress(view.path, s, std::nullopt, view.page.previousBefore)));
    if (view.page.nextAfter)
        pager << QStringLiteral("<a rel=\"next\" href=\"%1\">下一页 »</a>")
                     .arg(escaped(searchAddress(view.path, s, view.page.nextAfter)));
    if (!pager.isEmpty())
        body += QStringLiteral("<nav class=\"pager\">%1</nav>\n").arg(pager.join(QLatin1Char(' ')));
    return layout(schoolName, view.heading, body).toUtf8();
}

QByteArray itemPage(const QString& schoolName, const ItemRecord& item) {
    const ItemSummary& s = item.summary;
    const QString title = s.title.isEmpty() ? QStringLiteral("（无题名）") : s.title;
    QString body = QStringLiteral("<h1>%1</h1>\n<dl class=\"record\">\n").arg(escaped(title));
    body += field(QStringLiteral("资料编号"), QString::number(s.code));
    body += field(QStringLiteral("索取号"), s.callNumber);
    body += field(QStringLiteral("标准编号"), s.standardNumber);
    body += field(QStringLiteral("责任者"), s.author);
    body += field(QStringLiteral("出版者"), s.publisher);
    body += field(QStringLiteral("出版日期"), s.publicationDate);
    body += field(QStringLiteral("媒体类型"), s.typeName);
    // Counts of 0 or less are left out.
    if (item.pieces > 0) body += field(QStringLiteral("数量"), QString::number(item.pieces));
    if (item.minutes > 0)
        body += field(QStringLiteral("总片长"), QStringLiteral("%1 分钟").arg(item.minutes));
    body += field(QStringLiteral("主题词"), item.subject);
    // The link bypasses field, which would escape the anchor markup that linkOrText returns.
    if (!item.link.isEmpty())
        body += QStringLiteral("<dt>相关连接</dt><dd>%1</dd>\n").arg(linkOrText(item.link));
    if (s.catalogued.isValid())
        body += field(QStringLiteral("编目日期"), s.catalogued.toString(Qt::ISODate));
    body += QStringLiteral("</dl>\n");
    if (!item.description.isEmpty())
        body += QStringLiteral("<h2>提要</h2>\n<div class=\"summary\">%1</div>\n")
                    .arg(paragraphs(item.description));
    if (!item.programmes.isEmpty()) {
        body += QStringLiteral("<h2>节目（%1 个）</h2>\n<ol class=\"programmes\">\n")
                    .arg(item.programmes.size());
        for (const Programme& p : item.programmes) {
            // A programme without a title gets an empty span, not the placeholder.
            body += QStringLiteral("<li><span class=\"ptitle\">%1</span>").arg(escaped(p.title));
            if (p.minutes > 0)
                body += QStringLiteral(" <span class=\"minutes\">%1 分钟</span>").arg(p.minutes);
            if (!p.link.isEmpty())
                body += QStringLiteral("<div class=\"plink\">%1</div>").arg(linkOrText(p.link));
            if (!p.summary.isEmpty())
                body +=
                    QStringLiteral("<div class=\"psummary\">%1</div>").arg(paragraphs(p.summary));
            body += QStringLiteral("</li>\n");
        }
        body += QStringLiteral("</ol>\n");
    }
    body += QStringLiteral("<p><a href=\"/\">返回检索</a></p>\n");
    return layout(schoolName, title, body).toUtf8();
}

QByteArray typesPage(const QString& schoolName, const QVector<MediaType>& types) {
    QString body = QStringLiteral("<h1>按类型浏览</h1>\n<ul class=\"types\">\n");
    // type.code is a number, so the address needs no percent encoding; only the name is escaped.
    for (const MediaType& type : types)
        body +=
            QStringLiteral(
                "<li><a href=\"/search?type=%1\">%2</a> <span class=\"count\">%3 种</span></li>\n")
                .arg(QString::number(type.code), escaped(type.name), QString::number(type.items));
    body += QStringLiteral("</ul>\n");
    return layout(schoolName, QStringLiteral("按类型浏览"), body).toUtf8();
}

QByteArray messagePage(const QString& schoolName, const QString& heading, const QString& message) {
    // The heading serves as both the browser title and the page heading.
    return layout(
               schoolName, heading,
               QStringLiteral(
                   "<h1>%1</h1>\n<p class=\"notice\">%2</p>\n<p><a href=\"/\">返回检索</a></p>\n")
                   .arg(escaped(heading), escaped(message)))
        .toUtf8();
}

}  // namespace ReaderPages
