/*
 * Turns an address's raw query into checked values and builds addresses back from a search.
 * decodeQuery gives a name-to-text map, and readSearchForm and readItemCode check it, throwing
 * BadRequest with a reason a reader can follow. searchAddress writes a search out in the form
 * readSearchForm accepts, so the links the pages make parse again.
 */
#include "web/readerrequest.h"

#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace {

// '+' becomes a blank before percent decoding, so an encoded "%2B" still decodes to a plus.
// Invalid UTF-8 and any control character, such as a decoded tab or newline, are refused.
QString decodeComponent(QByteArray part) {
    part.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(part);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        throw BadRequest(QStringLiteral("地址中有无法识别的文字（不是 UTF-8 编码）。"));
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            throw BadRequest(QStringLiteral("地址中有控制字符。"));
    return text;
}

// A missing or blank parameter counts as not given, which is how the form's all-types option
// arrives ("type="). Only plain digits pass, so "+3" and "-3", which toInt would accept, are
// refused. So are values above highest or too large for an int.
std::optional<int> positiveNumber(const QHash<QString, QString>& parameters, const QString& name,
                                  int highest) {
    const QString value = parameters.value(name).trimmed();
    if (value.isEmpty()) return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    const bool digitsOnly =
        std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!ok || !digitsOnly || number > highest)
        throw BadRequest(QStringLiteral("参数 %1 的值不正确。").arg(name));
    return number;
}

}  // namespace

// Pieces are split on '&' before decoding, so an encoded "%26" stays inside its value. Empty
// pieces ("a=1&&b=2") are skipped, and a piece without '=' gives its name with empty text.
QHash<QString, QString> decodeQuery(const QByteArray& encodedQuery) {
    QHash<QString, QString> parameters;
    for (const QByteArray& pair : encodedQuery.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype equals = pair.indexOf('=');
        const QString name = decodeComponent(equals < 0 ? pair : pair.left(equals));
        const QString value = equals < 0 ? QString() : decodeComponent(pair.mid(equals + 1));
        if (!parameters.contains(name)) parameters.insert(name, value);
    }
    return parameters;
}

SearchForm readSearchForm(const QHash<QString, QString>& parameters) {
    SearchForm form;
    QString text = parameters.value(QStringLiteral("q")).trimmed();
    // The cut keeps the first kMaxSearchLength characters and trims again, since the cut can end
    // on a blank.
    if (text.size() > kMaxSearchLength) {
        form.textTooLong = true;
        text = text.left(kMaxSearchLength).trimmed();
    }
    form.search.text = text;
    form.search.type = positiveNumber(parameters, QStringLiteral("type"), 99);
    const QString order = parameters.value(QStringLiteral("order"));
    if (order == QLatin1String("new"))
        form.search.order = ReaderOrder::Newest;
    else if (!order.isEmpty() && order != QLatin1String("title"))
        throw BadRequest(QStringLiteral("参数 order 只能是 title 或 new。"));
    // The largest int, so any code readItemCode accepts can also serve as a paging cursor.
    constexpr int kHighestCode = 2147483647;
    form.search.after = positiveNumber(parameters, QStringLiteral("after"), kHighestCode);
    form.search.before = positiveNumber(parameters, QStringLiteral("before"), kHighestCode);
    if (form.search.after && form.search.before)
        throw BadRequest(QStringLiteral("参数 after 和 before 不能同时使用。"));
    return form;
}

int readItemCode(const QString& segment) {
    bool ok = false;
    const int code = segment.toInt(&ok);
    // An empty segment and one with a sign or blank are refused here even where toInt would accept
    // them.
    const bool digitsOnly =
        !segment.isEmpty() &&
        std::all_of(segment.begin(), segment.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!ok || !digitsOnly) throw BadRequest(QStringLiteral("资料编号只能是数字。"));
    return code;
}

QString searchAddress(const QString& path, const ReaderSearch& search, std::optional<int> after,
                      std::optional<int> before) {
    QStringList query;
    // Each value is percent-encoded, so the result is plain ASCII. Text "ab", type 3, newest first
    // and after 120 on /search give "/search?q=ab&type=3&order=new&after=120".
    const auto add = [&query](const char* name, const QString& value) {
        query << QLatin1String(name) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    if (!search.text.isEmpty()) add("q", search.text);
    if (search.type) add("type", QString::number(*search.type));
    // Always named: the page of new items takes newest first unless told.
    add("order",
        search.order == ReaderOrder::Newest ? QStringLiteral("new") : QStringLiteral("title"));
    if (after) add("after", QString::number(*after));
    if (before) add("before", QString::number(*before));
    return query.isEmpty() ? path : path + QLatin1Char('?') + query.join(QLatin1Char('&'));
}
