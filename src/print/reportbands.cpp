/*
 * Builds the header and footer bands every list report shares, and two helpers for the detail
 * bands. One scales a designed column to the paper's width, and the other formats a date cell. The
 * header measures its title to place the school name and the range line on either side of it.
 */
#include "print/reportbands.h"

#include "print/reportfonts.h"

Band ReportBands::pageHeader(const QString& schoolName, const QString& title,
                             const QString& rangeLine) {
    return {16, [schoolName, title, rangeLine](BandCanvas& c, const BandContext&) {
                const ReportFont titleFont{QStringLiteral("黑体"), 14, false};
                const ReportFont schoolFont{QStringLiteral("宋体"), 14, false};
                const ReportFont rangeFont{QStringLiteral("宋体"), 9, false};
                // The title box is the measured width plus 1 mm of slack, centred on the canvas.
                // For example, a 200 mm canvas and a 39 mm title give a 40 mm box with titleLeft =
                // 80.
                const double titleWidth = ReportFonts::textWidth(title, titleFont) + 1;
                const double titleLeft = (c.width() - titleWidth) / 2;
                // The school name is right-aligned in the space left of the title and ends 1 mm
                // before it.
                c.text({0, 2, titleLeft - 1, 10}, schoolName, schoolFont,
                       Qt::AlignRight | Qt::AlignBottom);
                c.text({titleLeft, 2, titleWidth, 10}, title, titleFont,
                       Qt::AlignHCenter | Qt::AlignBottom);
                // The range line starts 2 mm after the title and is right-aligned to the edge;
                // with the numbers above, rangeLeft = 122 and it gets 78 mm.
                const double rangeLeft = titleLeft + titleWidth + 2;
                c.text({rangeLeft, 2, c.width() - rangeLeft, 10}, rangeLine, rangeFont,
                       Qt::AlignRight | Qt::AlignBottom);
                // The rule at 14 sits just under the text boxes, which run from 2 to 12.
                c.line({0, 14}, {c.width(), 14}, 0.4);
            }};
}

Band ReportBands::pageFooter() {
    return {8, [](BandCanvas& c, const BandContext& x) {
                const ReportFont font;
                c.line({0, 1}, {c.width(), 1}, 0.2);
                // There are three equal cells: print time on the left, program name centred, page
                // number on the right.
                const double third = c.width() / 3;
                c.text({0, 2, third, 5},
                       QStringLiteral("打印时间：") +
                           x.printTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                       font);
                c.text({third, 2, third, 5}, kCompany, font, Qt::AlignCenter);
                c.text(
                    {2 * third, 2, third, 5},
                    QStringLiteral("第") + QString::number(x.pageNumber()) + QStringLiteral("页"),
                    font, Qt::AlignRight | Qt::AlignVCenter);
            }};
}

QRectF ReportBands::column(const BandCanvas& canvas, double designedWidth, double left,
                           double width, double top, double height) {
    // Only horizontal positions scale, while top and height stay as designed; a 190 mm design on a
    // 277 mm canvas scales by about 1.46.
    const double scale = canvas.width() / designedWidth;
    return QRectF(left * scale, top, width * scale, height);
}

QString ReportBands::dateText(const QVariant& value) {
    // A null value gives an empty cell rather than a default date.
    if (value.isNull()) return QString();
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Text keeps only its first 10 characters after trimming, the length of yyyy-MM-dd, which
    // drops any time part.
    return value.toString().trimmed().left(10);
}
