#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

// Where the background picture and the two title labels go for a main
// window of outer size W x H.
struct TitleLayout {
    QSize window;      // the window's size after the minimum-size step
    QRect background;  // imgBack
    int pointSize = 0;
    QPoint title;      // lbSchool1
    QPoint highlight;  // lbSchool2, three pixels up and left of the title
};

// Measures the title label at a font size in points.
using TitleMeasure = std::function<QSize(int pointSize)>;

// The minimum-size step (a window narrower than 300 becomes 400 wide, one
// lower than 200 becomes 300 high) applies on resize only. The font size is
// the width less 50 divided by the caption's length in double-byte units.
TitleLayout layoutTitle(int W, int H, const QString& caption, bool onResize,
                        const TitleMeasure& measure);
