/*
 * Renders a laid-out report page onto any QPainter device. Item rectangles and text positions are
 * held in millimetres, and each axis is scaled by the device's logical DPI divided by 25.4.
 * textOrigin turns a text item's box, alignment and font metrics into the start of its baseline,
 * which paintReportPage scales and draws. Lines, boxes and fills are scaled through one rectangle
 * conversion. unprintableCharacters walks the same items and adds up what the fonts cannot draw.
 */
#include "print/reportpainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include "print/reportfonts.h"

// The horizontal start is the box's left edge unless the item is right-aligned or centred; those
// need the text width, taken from the layout's textWidth when it is non-negative and measured
// otherwise. Right alignment is tested first, so it wins when both flags are set. Example: a box
// from 10 to 50 mm with text 20 mm wide starts at 30 mm right-aligned and at 20 mm centred.
QPointF textOrigin(const ReportItem& item) {
    double left = item.rect.left();
    if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
        const double width =
            item.textWidth >= 0 ? item.textWidth : ReportFonts::textWidth(item.text, item.font);
        left = item.alignment & Qt::AlignRight ? item.rect.right() - width
                                               : item.rect.center().x() - width / 2;
    }
    const double ascent = ReportFonts::ascent(item.font);
    const double descent = ReportFonts::descent(item.font);
    // Vertical centring puts the middle of the ascent and descent span at the box centre: with
    // ascent 4, descent 1 and the centre at 20, the baseline is 21.5. Top alignment lays the
    // ascent against the top edge, and bottom alignment keeps the descent above the bottom edge.
    double baseline = item.rect.center().y() + (ascent - descent) / 2;
    if (item.alignment & Qt::AlignTop)
        baseline = item.rect.top() + ascent;
    else if (item.alignment & Qt::AlignBottom)
        baseline = item.rect.bottom() - descent;
    return {left, baseline};
}

void paintReportPage(QPainter& painter, const ReportPage& page) {
    // There are 25.4 mm to the inch, so at 600 dpi one millimetre is about 23.6 device units. X
    // and Y are kept apart for devices whose two resolutions differ.
    const double dotsPerMmX = painter.device()->logicalDpiX() / 25.4;
    const double dotsPerMmY = painter.device()->logicalDpiY() / 25.4;
    const auto toDevice = [&](const QRectF& mm) {
        return QRectF(mm.left() * dotsPerMmX, mm.top() * dotsPerMmY, mm.width() * dotsPerMmX,
                      mm.height() * dotsPerMmY);
    };
    // save and restore bracket the pen, brush, font and render hints changed below, so the caller
    // gets its painter state back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    // currentFont caches the last font set, so the painter font is rebuilt only when an item's
    // font differs from the one before it.
    ReportFont currentFont{QString(), 0, false};
    for (const ReportItem& item : page.items) {
        switch (item.kind) {
            case ReportItem::Kind::Text: {
                if (item.text.isEmpty()) break;
                if (!(item.font == currentFont)) {
                    currentFont = item.font;
                    painter.setFont(ReportFonts::font(item.font));
                }
                // The layout already cut the text to its box on a whole
                // character; placing it by the layout's own measures keeps
                // every device the same (and is far quicker than formatting
                // the text into a rectangle).
                const QPointF origin = textOrigin(item);
                painter.drawText(QPointF(origin.x() * dotsPerMmX, origin.y() * dotsPerMmY),
                                 item.text);
                break;
            }
            case ReportItem::Kind::Line:
                // Pen widths are in millimetres and are scaled by the X resolution only.
                painter.setPen(QPen(Qt::black, item.penWidth * dotsPerMmX));
                // A line item keeps its two ends as the top-left and bottom-right corners of its
                // rect.
                painter.drawLine(toDevice(item.rect).topLeft(), toDevice(item.rect).bottomRight());
                break;
            case ReportItem::Kind::Box:
                painter.setPen(QPen(Qt::black, item.penWidth * dotsPerMmX));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(toDevice(item.rect));
                break;
            case ReportItem::Kind::Fill:
                // Edge to edge, no outline and no smoothing: a bar is exactly
                // as wide as designed.
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.fillRect(toDevice(item.rect), Qt::black);
                // Antialiasing is switched back on for the items that follow the fill.
                painter.setRenderHint(QPainter::Antialiasing);
                break;
        }
    }
    painter.restore();
}

// Only text items are counted; lines, boxes and fills add nothing.
int unprintableCharacters(const ReportPage& page) {
    int count = 0;
    for (const ReportItem& item : page.items)
        if (item.kind == ReportItem::Kind::Text)
            count += ReportFonts::unprintable(item.text, item.font);
    return count;
}
