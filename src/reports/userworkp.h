#pragma once

#include "widgets/daterangedialog.h"

// "个人工作量统计打印": counts the items per cataloguer in a date range,
// shows the counts, and previews the workload table.
class TUserWorkP : public TDateRangeDialog {
    Q_OBJECT
public:
    explicit TUserWorkP(QWidget* parent = nullptr);

protected:
    SqlText selectionSql() const override;
    void formatGrid() override;
    void printReport() override;
};
