#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// The label grid lib_prtno: one row per printed row of three spine labels,
// each label the call number broken into three lines.

struct LabelText {
    QString line1;  // class letters
    QString line2;  // rest of the class number
    QString line3;  // after the first "/"
};

// Upper-cases a-z and splits: line 1 is the first two characters when the
// second is a capital letter, else the first; line 2 runs up to the first
// "/"; line 3 follows it. An empty call number gives three empty lines.
LabelText splitCallNumber(const QString& callNumber);
// A grid cell holds at most 15 bytes, cut on whole characters.
QString labelCell(const QString& text);

struct LabelRow {
    QString sequence;  // pt_no51: "1000000", "1000001", ... the print order
    // cells[label][line]; a null text is a cell not written (an empty place).
    std::array<std::array<QString, 3>, 3> cells;
};

inline constexpr int kLabelsPerRow = 3;
inline constexpr int kRowsPerSheet = 8;
inline constexpr int kLabelsPerSheet = kLabelsPerRow * kRowsPerSheet;

// The entry behind every place of a run of label sheets of perSheet labels:
// start - 1 empty places (null texts; start is kept within the first sheet),
// then one place per copy of every ticked entry in list order (none for 0
// copies or less). No label at all: no place.
QStringList labelPlaces(const QStringList& tickedEntries, int start, int perSheet);

// The rows for the ticked entries of the label list, in list order, each
// entry as many labels as its copy count (none for 0 or less). start (1-24)
// leaves start - 1 places of the first sheet empty. No label at all: no row.
QList<LabelRow> makeLabelGrid(const QStringList& tickedEntries, int start = 1);

// Empties lib_prtno, writes the rows and reads the table back in print
// order, all while holding the table (see withWorkTableHeld).
QList<LabelRow> writeLabelGrid(const QList<LabelRow>& rows);
