#include "print/labelreport.h"

#include "core/clock.h"
#include "print/reportfonts.h"

namespace {
// The label stock: A4 portrait; the printed area starts 3 mm from the left
// and 7 mm from the top edge.
const QMarginsF kMargins(3, 7, 83, 40);
constexpr double kRowHeight = 29.9;
// Label centres from the left margin, and line tops below the row's top.
constexpr double kCentres[kLabelsPerRow] = {21.9, 62.1, 102.3};
constexpr double kLineTops[3] = {6.3, 12.7, 19.1};
// Each box is centred on its label: label 0 runs from 21.9 - 17.05 = 4.85 mm to 38.95 mm. The last
// box ends at 119.35 mm, inside the 210 - 3 - 83 = 124 mm printable width.
constexpr double kLabelWidth = 34.1;

const ReportFont kClassFont{QStringLiteral("Arial"), 14, false};
const ReportFont kNumberFont{QStringLiteral("宋体"), 14, false};

QStringList gridColumns() {
    QStringList columns;
    for (int label = 1; label <= kLabelsPerRow; ++label)
        for (int line = 1; line <= 3; ++line)
            columns << QStringLiteral("pt_no%1%2").arg(label).arg(line);
    return columns << QStringLiteral("pt_no51");
}

void drawRow(BandCanvas& canvas, const BandContext& row) {
    for (int label = 0; label < kLabelsPerRow; ++label) {
        for (int line = 0; line < 3; ++line) {
            const QString text = row.text(QStringLiteral("pt_no%1%2").arg(label + 1).arg(line + 1));
            // Empty and null cells draw nothing, so blank places leave the label stock untouched.
            if (text.isEmpty()) continue;
            const ReportFont& font = line == 0 ? kClassFont : kNumberFont;
            const QRectF box(kCentres[label] - kLabelWidth / 2, kLineTops[line], kLabelWidth,
                             ReportFonts::lineHeight(font));
            canvas.text(box, text, font, Qt::AlignHCenter | Qt::AlignTop);
        }
    }
}
}  // namespace

ReportJob labelReport(const QList<LabelRow>& rows, const PrintOffset& offset) {
    auto design = std::make_shared<BandReport>();
    design->detail = Band{kRowHeight, drawRow};

    QVector<QVariantList> values;
    for (const LabelRow& row : rows) {
        QVariantList cells;
        for (const auto& label : row.cells)
            for (const QString& cell : label) cells << cell;
        values << (cells << row.sequence);
    }

    ReportJob job;
    job.title = QStringLiteral("打印图书标签");
    job.report = design;
    // values is captured by copy, so each call builds a fresh MemoryRows over the same data.
    job.rows = [values] { return std::make_unique<MemoryRows>(gridColumns(), values); };
    // Label stock is A4 portrait whatever paper the printer is set to.
    job.setup = reportPageSetup(QPageLayout::Portrait);
    job.setup.pageSize = QPageSize(QPageSize::A4);
    job.setup.orientation = QPageLayout::Portrait;
    // The print offset moves the fixed margins; the layout inside the band stays the same.
    job.margins = offset.shift(kMargins);
    job.printTime = Clock::now();
    return job;
}

ReportJob labelReportFor(const QStringList& tickedEntries, int start, const PrintOffset& offset) {
    return labelReport(writeLabelGrid(makeLabelGrid(tickedEntries, start)), offset);
}
