#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "exchange/mapping.h"
#include "items/itemrules.h"
#include "items/programmes.h"

// An imported row is checked by the item rules the record panel and the
// programme list use (items/itemrules, items/programmes); what is here is
// what only an import meets: a failing field's column in the file, and
// values as spreadsheets and older programs write them.

ItemColumn itemColumnOf(ItemField field);
ProgrammeColumn programmeColumnOf(Programmes::Field field);

// A price as spreadsheets write it, "¥12.50" or "12.5元": the bare number.
QString plainPrice(const QString& text);
// Prices are kept in yuan and fen: more than two decimals is a slip.
std::optional<QString> priceFailure(const QString& plain);

// A migrated cataloguing date: yyyy-mm-dd, yyyy/m/d or yyyy.m.d, perhaps
// with a time of day (a spreadsheet date cell arrives as yyyy-mm-dd).
std::optional<QDate> catalogueDate(const QString& text);
// A migrated cataloguer must fit bm_user, which the record panel fills
// from the login itself.
std::optional<QString> cataloguerFailure(const QString& text);
