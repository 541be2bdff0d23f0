#pragma once

#include <QString>

#include "print/bandengine.h"

// The heading and footing every list report of the system prints.
namespace ReportBands {
inline const QString kCompany = QStringLiteral("澜驿影音资料管理系统2002版");

// The school name (宋体 14 pt) ending where the centred title (黑体 14 pt)
// begins, and the range line at the right edge; a rule below.
Band pageHeader(const QString& schoolName, const QString& title, const QString& rangeLine);
// "打印时间：" and the print time, the program's name in the middle, "第N页"
// at the right; a rule above.
Band pageFooter();

// A column position of a report designed for designedWidth millimetres,
// scaled to the width the paper gives (a printer set to the other
// orientation narrows or widens the columns in proportion).
// A date column as "yyyy-mm-dd", whether the driver gives a date, a
// timestamp or its text.
QString dateText(const QVariant& value);

QRectF column(const BandCanvas& canvas, double designedWidth, double left, double width, double top,
              double height);
}  // namespace ReportBands
