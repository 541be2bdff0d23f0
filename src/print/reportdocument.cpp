/*
 * Collects the text items of laid-out pages in item order, so a test can check what a page or a
 * whole report printed.
 */
#include "print/reportdocument.h"

QStringList ReportPage::texts() const {
    QStringList list;
    for (const ReportItem& item : items)
        if (item.kind == ReportItem::Kind::Text) list << item.text;
    return list;
}

const ReportItem* ReportPage::findText(const QString& text) const {
    for (const ReportItem& item : items)
        if (item.kind == ReportItem::Kind::Text && item.text == text) return &item;
    return nullptr;
}

QStringList ReportDocument::texts() const {
    QStringList list;
    for (const ReportPage& page : pages) list << page.texts();
    return list;
}
