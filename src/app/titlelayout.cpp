/*
 * Computes the title placement as a pure function; the caller's measure callback sizes the label
 * at the chosen font.
 */
#include "app/titlelayout.h"

#include "core/gbk.h"

TitleLayout layoutTitle(int W, int H, const QString& caption, bool onResize,
                        const TitleMeasure& measure) {
    TitleLayout layout;
    if (onResize) {
        if (W < 300) W = 400;
        if (H < 200) H = 300;
    }
    layout.window = QSize(W, H);
    layout.background = QRect(5, 2, W - 18, H - 50);
    const int length = Gbk::length(onResize ? caption.trimmed() : caption);
    // For example, W 800 and a caption 15 units long give (800-50)/15 = 50 points. An empty
    // caption gives 0 instead of dividing by zero.
    layout.pointSize = length > 0 ? (W - 50) / length : 0;
    const QSize label = measure(layout.pointSize);
    // Centred horizontally, and placed six sevenths of the way down the height left above a
    // 60-pixel strip.
    layout.title = QPoint((W - label.width()) / 2, ((H - 60) - label.height()) * 6 / 7);
    layout.highlight = layout.title - QPoint(3, 3);
    return layout;
}
