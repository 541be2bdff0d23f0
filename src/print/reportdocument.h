#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <Qt>

// A font as a report designs it: the designed family name ("宋体", "黑体",
// "Arial"), which ReportFonts maps to an installed font when drawn.
struct ReportFont {
    QString family = QStringLiteral("宋体");
    double pointSize = 9;
    bool bold = false;

    bool operator==(const ReportFont&) const = default;
};

// One thing on a page. Positions are millimetres from the paper's top-left
// corner. A line runs from rect.topLeft() to rect.bottomRight(); a box is an
// outline, a fill a solid black rectangle (the bars of a barcode).
struct ReportItem {
    enum class Kind { Text, Line, Box, Fill };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    double penWidth = 0.2;  // millimetres, for lines and boxes
    double textWidth = -1;  // millimetres, when the layout measured it (else measured when drawn)
};

// One laid-out page.
struct ReportPage {
    int number = 0;  // 1 for the first page
    QSizeF size;     // millimetres, as the paper lies (landscape: wider than high)
    QVector<ReportItem> items;

    // The texts of the page in the order they were laid out.
    QStringList texts() const;
    // The first text item whose text equals text, or null.
    const ReportItem* findText(const QString& text) const;
};

// A whole report laid out (for tests and small reports; long reports stream
// their pages to the device one by one instead).
struct ReportDocument {
    QVector<ReportPage> pages;
    int detailCount = 0;

    QStringList texts() const;
};
