/*
 * A date-range dialog that adds a media-type filter. The constructor fills a combo box with an
 * all-types entry plus one "code:name" entry per row of lib_jiezhilx. prepareSelection turns the
 * choice into a condition stored in the global hand-over text, and selectionSql reads that
 * condition back, together with the global range, to build the inventory query. formatGrid shows
 * only the listed columns, in list order and with their captions and widths, and printReport
 * previews the inventory list.
 */
#include "reports/mediaqdp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include "core/dberror.h"
#include "core/globals.h"
#include "core/guard.h"
#include "core/handover.h"
#include "data/query.h"
#include "print/mediaqd.h"
#include "reports/reportoutput.h"

namespace {
// Grid columns in this order, with their captions and widths (0: as wide as
// the text needs).
struct GridColumn {
    const char* name;
    const char* caption;
    int width;
};
// formatGrid skips any of these columns that the query result lacks, and a width of 0 leaves the
// view's own width.
constexpr GridColumn kGrid[] = {
    {"bm_name", "媒体名称", 192},   {"jz_type", "媒体类型", 88},  {"bm_bookno", "索取号", 109},
    {"bm_bookid", "标准编号", 115}, {"bm_author", "责任者", 104}, {"bm_publish", "出版者", 0},
    {"bm_pdate", "出版日期", 0},    {"bm_number", "数量", 0},     {"bm_price", "价格", 0},
    {"bm_long", "总片长", 0},       {"bm_link", "相关连接", 0},   {"bm_date", "编目日期", 0},
    {"bm_user", "编目人", 0}};
}  // namespace

QString typeCondition(const QString& entry) {
    // Example: "3:name" gives "bm_jiezhi=3", and the all-types entry has no colon and gives no
    // condition.
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon < 0) return QString();
    // Only a number reaches the statement.
    bool ok = false;
    // Blanks around the code before the colon are allowed. Any other non-numeric code throws
    // InputError, naming the text that was given.
    const qint64 code = entry.left(colon).trimmed().toLongLong(&ok);
    if (!ok) throw InputError(QStringLiteral("类别代码不是数字：") + entry.left(colon));
    return QStringLiteral("bm_jiezhi=") + QString::number(code);
}

TMediaQDP::TMediaQDP(QWidget* parent)
    : TDateRangeDialog(QStringLiteral("影音资料清单打印"), QStringLiteral("打印目录清单"), parent) {
    GroupBox2 = new QGroupBox(QStringLiteral("选择类别"), this);
    cbType = new QComboBox(GroupBox2);
    auto* box = new QVBoxLayout(GroupBox2);
    box->addWidget(cbType);
    optionsColumn()->addWidget(GroupBox2);
    cbType->addItem(QStringLiteral("全部影音资料类别"));
    // The type query runs inside guard, while the dialog is being built.
    guard([this] {
        Query types;
        types.setSql(QStringLiteral("select * from lib_jiezhilx order by jz_id"));
        for (types.open(); !types.eof(); types.next())
            cbType->addItem(QString::number(types.integer(QStringLiteral("jz_id"))) +
                            QLatin1Char(':') + types.text(QStringLiteral("jz_type")));
    });
    // The all-types entry is selected first, so a new dialog starts with no type condition.
    cbType->setCurrentIndex(0);
    watch(cbType);
    finishLayout();
}

void TMediaQDP::prepareSelection() {
    globals().handOver.clear();
    // The condition reaches selectionSql only through the global hand-over text, so this must run
    // before it for the current choice to take effect.
    globals().handOver = HandOver::reportCondition(typeCondition(cbType->currentText()));
}

SqlText TMediaQDP::selectionSql() const {
    return TMediaQD::selectionSql(globalReportRange(),
                                  HandOver::readReportCondition(globals().handOver));
}

void TMediaQDP::formatGrid() {
    const QSqlRecord record = qrMain->record();
    // Every column is hidden first, so any query column not listed in kGrid stays hidden.
    for (int i = 0; i < record.count(); ++i) DBGrid1->setColumnHidden(i, true);
    int visual = 0;
    for (const GridColumn& column : kGrid) {
        const int index = record.indexOf(QLatin1String(column.name));
        if (index < 0) continue;
        DBGrid1->setColumnHidden(index, false);
        qrMain->setHeaderData(index, Qt::Horizontal, QString::fromUtf8(column.caption));
        // Each listed column is moved from its current visual place to the next free slot, which
        // puts the visible columns in kGrid order whatever their order in the query.
        DBGrid1->horizontalHeader()->moveSection(DBGrid1->horizontalHeader()->visualIndex(index),
                                                 visual++);
        if (column.width > 0) DBGrid1->setColumnWidth(index, column.width);
    }
}

void TMediaQDP::printReport() {
    ReportOutput::preview(this, TMediaQD::create());
}
