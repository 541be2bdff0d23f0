/*
 * Draws one laid-out report page, whose items are placed in millimetres, onto whatever device the
 * painter targets. Each item's rectangle is converted to device dots from the device's logical
 * DPI, so the same page comes out at paper size on a preview image and on a printer.
 */
#include "reports/reportpainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include "reports/reportfonts.h"

void paintReportPage(QPainter& painter, const ReportPage& page) {
    // Dots per millimetre are dpi / 25.4. At 96 dpi that is 3.78, so a 10 mm wide box becomes
    // about 37.8 dots.
    const double dotsPerMmX = painter.device()->logicalDpiX() / 25.4;
    const double dotsPerMmY = painter.device()->logicalDpiY() / 25.4;
    const auto toDevice = [&](const QRectF& mm) {
        return QRectF(mm.left() * dotsPerMmX, mm.top() * dotsPerMmY, mm.width() * dotsPerMmX,
                      mm.height() * dotsPerMmY);
    };
    // save and restore keep the caller's painter state, since the pen, brush and font set per item
    // would otherwise stay behind.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    for (const ReportItem& item : page.items) {
        switch (item.kind) {
            case ReportItem::Kind::Text:
                if (item.text.isEmpty()) break;
                painter.setFont(ReportFonts::font(item.font));
                // The layout already cut the text to its box on a whole character.
                painter.drawText(toDevice(item.rect),
                                 int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                                 item.text);
                break;
            case ReportItem::Kind::Line:
                // The pen width is given in millimetres and is scaled by the horizontal factor
                // only.
                painter.setPen(QPen(Qt::black, item.penWidth * dotsPerMmX));
                // A line runs from the rect's top-left to its bottom-right corner, so a horizontal
                // rule is a rect of zero height.
                painter.drawLine(toDevice(item.rect).topLeft(), toDevice(item.rect).bottomRight());
                break;
            case ReportItem::Kind::Box:
                painter.setPen(QPen(Qt::black, item.penWidth * dotsPerMmX));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(toDevice(item.rect));
                break;
        }
    }
    painter.restore();
}
