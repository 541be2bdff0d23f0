#pragma once

#include <QString>
#include <QVariant>

// Sums of money are kept in whole cents so that a subtotal of many prices
// prints exactly.
namespace Money {
// A price as the database gives it (a number or its text), to the nearest cent.
// A binary double is read by its shortest decimal form, the digits that were
// typed, so 2.675 gives 268 as the operator expects.
qint64 cents(const QVariant& value);
// The format ",###.00": thousands separators, two decimals, no leading zero
// (1234.5 → "1,234.50", 0.5 → ".50", 0 → ".00").
QString format(qint64 cents);
// A sum in the same format, except that nothing at all reads "0.00": a
// total of ".00元" looks like a misprint.
QString total(qint64 cents);
// Fixed-point notation with two decimals, no separators (25 → "25.00", 0 → "0.00").
QString plain(qint64 cents);
}  // namespace Money
