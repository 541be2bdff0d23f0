/*
 * Maps item and programme fields to the import columns their failures are reported under, and
 * checks values in the forms spreadsheets and older programs write them: prices with currency
 * marks, dates with various separators and a time of day, and cataloguer names measured in GBK
 * bytes. The failure checks return nothing when the value passes and a reason text when it fails;
 * catalogueDate returns the date itself or nothing.
 */
#include "exchange/rowrules.h"

#include <QRegularExpression>

#include "core/gbk.h"

namespace {

// bm_user's width in GBK bytes.
constexpr int kCataloguerWidth = 30;

}  // namespace

// ItemField::Type is reported under the Jiezhi column. A value outside the listed cases leaves the
// switch and gives Ignore.
ItemColumn itemColumnOf(ItemField field) {
    switch (field) {
        case ItemField::Bookid:
            return ItemColumn::Bookid;
        case ItemField::Name:
            return ItemColumn::Name;
        case ItemField::Bookno:
            return ItemColumn::Bookno;
        case ItemField::Type:
            return ItemColumn::Jiezhi;
        case ItemField::Author:
            return ItemColumn::Author;
        case ItemField::Publish:
            return ItemColumn::Publish;
        case ItemField::Pdate:
            return ItemColumn::Pdate;
        case ItemField::Number:
            return ItemColumn::Number;
        case ItemField::Price:
            return ItemColumn::Price;
        case ItemField::RunningTime:
            return ItemColumn::RunningTime;
        case ItemField::Subject:
            return ItemColumn::Subject;
        case ItemField::Link:
            return ItemColumn::Link;
        case ItemField::Summary:
            return ItemColumn::Summary;
    }
    return ItemColumn::Ignore;
}

ProgrammeColumn programmeColumnOf(Programmes::Field field) {
    using F = Programmes::Field;
    switch (field) {
        case F::Title:
            return ProgrammeColumn::Title;
        case F::RunningTime:
            return ProgrammeColumn::RunningTime;
        case F::Order:
            return ProgrammeColumn::Order;
        case F::Link:
            return ProgrammeColumn::Link;
        case F::Summary:
            return ProgrammeColumn::Summary;
    }
    return ProgrammeColumn::Ignore;
}

QString plainPrice(const QString& text) {
    // Removes every yen sign, every 元 and all whitespace wherever they stand, so "¥ 12.50" and
    // "12.5元" both become the bare number.
    static const QRegularExpression currency(QStringLiteral("[¥￥元\\s]"));
    QString price = text;
    price.remove(currency);
    return price;
}

std::optional<QString> priceFailure(const QString& plain) {
    // Only a third decimal digit at the end fails: "12.505" matches, while "12.50" and "12" do
    // not. Any other malformed number passes this check.
    static const QRegularExpression fen(QStringLiteral("\\.\\d{3,}$"));
    if (!fen.match(plain).hasMatch()) return std::nullopt;
    return QStringLiteral("价格最多两位小数");
}

std::optional<QDate> catalogueDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2})?)?$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // The captured numbers are built into a QDate. An impossible day, such as day 30 of month 2,
    // makes the date invalid and gives nothing rather than rolling over into the next month.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QString> cataloguerFailure(const QString& text) {
    // The width is counted in GBK bytes, so a Chinese character counts two and an ASCII letter
    // one. Fifteen Chinese characters just fit.
    if (Gbk::length(text) <= kCataloguerWidth) return std::nullopt;
    return tooLongReason(itemColumnName(ItemColumn::Cataloguer).caption, kCataloguerWidth);
}
