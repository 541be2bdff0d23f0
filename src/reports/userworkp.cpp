/*
 * A date-range dialog for per-cataloguer workload. selectionSql builds the query for the global
 * report range, formatGrid labels and sizes the two result columns, and printReport opens the
 * preview of the workload report.
 */
#include "reports/userworkp.h"

#include <QSqlQueryModel>
#include <QTableView>

#include "print/userwork.h"
#include "reports/reportoutput.h"

TUserWorkP::TUserWorkP(QWidget* parent)
    : TDateRangeDialog(QStringLiteral("个人工作量统计打印"), QStringLiteral("打印"), parent) {
    finishLayout();
}

SqlText TUserWorkP::selectionSql() const {
    return TUserWork::selectionSql(globalReportRange());
}

void TUserWorkP::formatGrid() {
    qrMain->setHeaderData(0, Qt::Horizontal, QStringLiteral("编目人"));
    qrMain->setHeaderData(1, Qt::Horizontal, QStringLiteral("目录数"));
    DBGrid1->setColumnWidth(0, 258);
    DBGrid1->setColumnWidth(1, 143);
}

void TUserWorkP::printReport() {
    ReportOutput::preview(this, TUserWork::create());
}
