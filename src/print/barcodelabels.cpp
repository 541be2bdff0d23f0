/*
 * Builds a print job of barcode labels, one A4 sheet per page. SheetRows hands the band engine one
 * row per sheet whose value is that sheet's slice of the places. The detail band loops over the
 * slice, and drawLabel fills each label cell with the school name, the entry's title and the item
 * code's barcode. A label whose code is too wide for the stock stops the layout with an
 * InputError.
 */
#include "print/barcodelabels.h"

#include "core/clock.h"
#include "core/dberror.h"
#include "print/itemselection.h"
#include "print/labelgrid.h"
#include "print/reportfonts.h"

namespace {
const QSizeF kA4(210, 297);
// Label sheets are die-cut to within about a millimetre: the symbol with its
// quiet zones keeps that far from either side of its label.
constexpr double kCutTolerance = 1;

// The places of the sheet being laid out; one row a sheet.
class SheetRows : public RowSource {
public:
    SheetRows(QStringList places, int perSheet) : places_(std::move(places)), perSheet_(perSheet) {}
    void open() override { sheet_ = -1; }
    // True while the sheet's first place exists: 30 places at 24 a sheet give sheets 0 and 1, then
    // 48 ≥ 30 ends the rows.
    bool next() override { return ++sheet_ * qsizetype(perSheet_) < places_.size(); }
    QVariant value(const QString&) const override {
        // The column name is ignored. The last sheet's slice may be short, such as 6 places of 24.
        return places_.mid(sheet_ * qsizetype(perSheet_), perSheet_);
    }

private:
    QStringList places_;
    int perSheet_;
    qsizetype sheet_ = -1;
};

void drawLabel(BandCanvas& canvas, const QRectF& cell, const QString& entry,
               const LabelStock& stock, const BarcodeLabelStyle& style) {
    const ReportFont textFont{QStringLiteral("宋体"), stock.textPoints, false};
    const ReportFont codeFont{QStringLiteral("Arial"), stock.textPoints + 1, false};
    const double line = ReportFonts::lineHeight(textFont);
    const QRectF inner =
        cell.adjusted(stock.padding, stock.padding, -stock.padding, -stock.padding);
    const auto textLine = [&](int index, const QString& text) {
        canvas.text(QRectF(inner.left(), inner.top() + index * line, inner.width(), line), text,
                    textFont, Qt::AlignHCenter | Qt::AlignTop);
    };
    textLine(0, style.schoolName);
    textLine(1, ItemSelection::entryTitle(ItemSelection::Kind::Labels, entry));

    const BarcodeSymbol symbol =
        encodeBarcode(QString::number(ItemSelection::entryItemCode(entry)), style.symbology);
    // A result of 0 means not even one module step fits, which is turned into an error naming the
    // stock.
    const double module = moduleWidthFor(symbol, cell.width() - 2 * kCutTolerance, stock.maxModule);
    if (module <= 0)
        throw InputError(
            QStringLiteral("条码“%1”用%2编码太长，%3放不下；请改用Code 128或较大的标签纸。")
                .arg(symbol.text, symbologyName(style.symbology), stock.caption));
    // Bars start below the two text lines plus 0.5 mm and stop one code-font line above the inner
    // bottom, leaving room for the digits.
    const double barsTop = inner.top() + 2 * line + 0.5;
    const double barHeight = inner.bottom() - ReportFonts::lineHeight(codeFont) - barsTop;
    drawBarcode(canvas, symbol,
                QRectF(inner.left(), barsTop, inner.width(), inner.bottom() - barsTop), module,
                barHeight, codeFont);
}
}  // namespace

QRectF LabelStock::cell(int place) const {
    // Places wrap per sheet, row by row: on 3×8 stock place 25 is sheet place 1, column 1 row 0,
    // at x = 70 mm and y = 0.5 mm.
    const int onSheet = place % perSheet();
    return QRectF(origin.x() + (onSheet % columns) * label.width(),
                  origin.y() + (onSheet / columns) * label.height(), label.width(), label.height());
}

const QList<LabelStock>& labelStocks() {
    // Built once; findLabelStock returns pointers into this list, which stay valid for the rest of
    // the run.
    static const QList<LabelStock> stocks = {
        {QStringLiteral("3x8"), QStringLiteral("A4 3×8 (70×37毫米)"), 3, 8, QSizeF(70, 37),
         QPointF(0, 0.5), 2.5, 9, 0.508},
        {QStringLiteral("4x10"), QStringLiteral("A4 4×10 (48.5×25.4毫米)"), 4, 10,
         QSizeF(48.5, 25.4), QPointF(8, 21.5), 1.5, 7, 0.381},
    };
    return stocks;
}

const LabelStock* findLabelStock(const QString& name) {
    for (const LabelStock& stock : labelStocks())
        if (stock.name == name) return &stock;
    // An unknown name gives nullptr, so callers must check.
    return nullptr;
}

ReportJob barcodeLabelReport(const QStringList& places, const LabelStock& stock,
                             const BarcodeLabelStyle& style) {
    auto design = std::make_shared<BandReport>();
    // One band is one sheet, laid on the whole paper: the printer correction
    // moves the labels, not the page, so a full sheet stays one page.
    design->detail =
        Band{kA4.height(), [stock, style](BandCanvas& canvas, const BandContext& sheet) {
                 const QStringList entries = sheet.value(QString()).toStringList();
                 // The offset is held in tenths of a millimetre, so 15 moves the labels 1.5 mm.
                 const QPointF shift(style.offset.x / 10.0, style.offset.y / 10.0);
                 // Only null entries are skipped, leaving their labels blank.
                 for (int place = 0; place < entries.size(); ++place)
                     if (!entries.at(place).isNull())
                         drawLabel(canvas, stock.cell(place).translated(shift), entries.at(place),
                                   stock, style);
             }};

    ReportJob job;
    job.title = QStringLiteral("条码标签");
    job.report = design;
    const int perSheet = stock.perSheet();
    // Each call makes a fresh SheetRows over its own copy of the places, so the job can be laid
    // out more than once.
    job.rows = [places, perSheet] { return std::make_unique<SheetRows>(places, perSheet); };
    job.setup = reportPageSetup(QPageLayout::Portrait);
    job.setup.pageSize = QPageSize(QPageSize::A4);
    job.setup.orientation = QPageLayout::Portrait;
    // Zero margins make canvas coordinates measured from the paper's corner, matching the sheet
    // positions in LabelStock.
    job.margins = QMarginsF(0, 0, 0, 0);
    job.printTime = Clock::now();
    return job;
}

ReportJob barcodeLabelReportFor(const QStringList& tickedEntries, const LabelStock& stock,
                                int start, const BarcodeLabelStyle& style) {
    // The start and sheet size go to labelPlaces, which sets where the ticked entries fall on the
    // sheets.
    return barcodeLabelReport(labelPlaces(tickedEntries, start, stock.perSheet()), stock, style);
}
