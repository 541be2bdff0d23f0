#include "print/cardreport.h"

#include "core/clock.h"
#include "core/settingsstore.h"
#include "print/itemselection.h"
#include "print/reportfonts.h"

namespace {
const QSizeF kCardSize(150, 75);
const QMarginsF kMargins(10, 10, 10, 10);
constexpr double kBandHeight = 53.7;
const QPointF kCallNumberAt(8.5, 2.1);
const QRectF kTextBlock(8.5, 8.5, 120.9, 44.7);

const ReportFont kCallNumberFont{QStringLiteral("宋体"), 11, true};
const ReportFont kTextFont{QStringLiteral("宋体"), 11, false};

// Lines follow each other at the font's size, as 宋体 sets them (its line is
// one em high); the CJK fonts that stand in for it have a taller line box
// and would leave three of the block's eleven lines off the card.
constexpr double kLinePitch = 11 * 25.4 / 72;

const QString kCardBarcodeSetting = QStringLiteral("CARDBARCODE");
const ReportFont kBarcodeFont{QStringLiteral("Arial"), 8, false};
constexpr double kBarHeight = 7;

QRectF lineBox(int index, double lineWidth) {
    return QRectF(kTextBlock.left(), kTextBlock.top() + index * kLinePitch, lineWidth, kLinePitch);
}

// The barcode in the band's lower right corner, in the narrowest module; none
// when a printed line of the card text reaches into that corner.
void drawCardBarcode(BandCanvas& canvas, const BandContext& card, const QStringList& printed,
                     Symbology symbology) {
    const BarcodeSymbol symbol =
        encodeBarcode(QString::number(card.value(QStringLiteral("pt_code")).toInt()), symbology);
    const double width = symbol.totalWidth() * kModuleStep;
    const double height = kBarHeight + ReportFonts::lineHeight(kBarcodeFont);
    const QRectF corner(canvas.width() - width, kBandHeight - height, width, height);
    for (qsizetype i = 0; i < printed.size(); ++i)
        if (lineBox(int(i), ReportFonts::textWidth(printed.at(i), kTextFont)).intersects(corner))
            return;
    drawBarcode(canvas, symbol, corner, kModuleStep, kBarHeight, kBarcodeFont);
}

void drawCard(BandCanvas& canvas, const BandContext& card, std::optional<Symbology> barcode) {
    const double lineHeight = kLinePitch;
    canvas.text(
        QRectF(kCallNumberAt, QSizeF(kTextBlock.width(), ReportFonts::lineHeight(kCallNumberFont))),
        card.text(QStringLiteral("bm_bookno")), kCallNumberFont, Qt::AlignLeft | Qt::AlignTop);
    // The block does not grow: a line that would reach below it is left out.
    const QStringList lines = card.value(QStringLiteral("qrmDetail")).toStringList();
    QStringList printed;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double top = kTextBlock.top() + i * lineHeight;
        if (top + lineHeight > kTextBlock.bottom() + 1e-6) break;
        canvas.text(QRectF(kTextBlock.left(), top, kTextBlock.width(), lineHeight), lines.at(i),
                    kTextFont, Qt::AlignLeft | Qt::AlignTop);
        printed << lines.at(i);
    }
    if (barcode) drawCardBarcode(canvas, card, printed, *barcode);
}
}  // namespace

ReportJob cardReport(const QList<CardItem>& cards, const PrintOffset& offset,
                     std::optional<Symbology> barcode) {
    auto design = std::make_shared<BandReport>();
    design->detail = Band{kBandHeight, [barcode](BandCanvas& canvas, const BandContext& card) {
                              drawCard(canvas, card, barcode);
                          }};

    QVector<QVariantList> values;
    for (const CardItem& card : cards)
        values << QVariantList{card.code, card.bookno, QVariant(cardLines(card))};

    ReportJob job;
    job.title = QStringLiteral("影音资料目录卡片");
    job.report = design;
    job.rows = [values] {
        return std::make_unique<MemoryRows>(
            QStringList{QStringLiteral("pt_code"), QStringLiteral("bm_bookno"),
                        QStringLiteral("qrmDetail")},
            values);
    };
    job.setup = reportPageSetup(QPageLayout::Portrait);
    job.setup.pageSize =
        QPageSize(kCardSize, QPageSize::Millimeter, QStringLiteral("卡片"), QPageSize::ExactMatch);
    job.setup.orientation = QPageLayout::Portrait;
    job.margins = offset.shift(kMargins);
    job.printTime = Clock::now();
    return job;
}

ReportJob cardReportFor(const QStringList& tickedEntries, const PrintOffset& offset, bool barcode) {
    QList<int> codes;
    for (const QString& entry : tickedEntries) codes << ItemSelection::entryItemCode(entry);
    return cardReport(writePrintList(codes), offset,
                      barcode ? std::optional(readSymbology()) : std::nullopt);
}

bool readCardBarcode() {
    return SettingsStore().value(kCardBarcodeSetting).trimmed() != QLatin1String("0");
}

bool writeCardBarcode(bool on) {
    return SettingsStore().write(
        {{kCardBarcodeSetting, on ? QStringLiteral("1") : QStringLiteral("0")}});
}
