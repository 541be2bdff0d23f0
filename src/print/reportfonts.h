#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include "print/reportdocument.h"

// The designed font names mapped to fonts installed here: 宋体 to a CJK
// serif, 黑体 to a CJK sans, Arial to a metric-compatible sans. Text is
// measured and cut in millimetres with the same fonts the painter uses.
namespace ReportFonts {
// The installed family that stands for a designed family name.
QString installedFamily(const QString& designed);
QFont font(const ReportFont& font);
// The installed families a font draws with, in the order a character is
// looked for in them (the designed font's, then the fallbacks).
QStringList families(const ReportFont& font);

double textWidth(const QString& text, const ReportFont& font);  // millimetres
double lineHeight(const ReportFont& font);                      // millimetres
// Above and below the baseline, in millimetres.
double ascent(const ReportFont& font);
double descent(const ReportFont& font);

// The longest start of text that fits into width millimetres, ending on a
// whole character (a Chinese character, a surrogate pair or a combined
// character is never cut).
// fittedWidth, when given, receives the width of what fits.
QString fit(const QString& text, const ReportFont& font, double width,
            double* fittedWidth = nullptr);
// How many characters of text no report font can draw (they print as empty
// boxes); blanks and line breaks do not count.
int unprintable(const QString& text, const ReportFont& font);
// The text broken into lines no wider than width: at line breaks, after
// blanks where possible, else between characters.
QStringList wrap(const QString& text, const ReportFont& font, double width);
}  // namespace ReportFonts
