#pragma once

#include "widgets/daterangedialog.h"

class QComboBox;
class QGroupBox;

// "影音资料清单打印": selects the items of a date range and a media type,
// shows them, and previews the inventory list.
class TMediaQDP : public TDateRangeDialog {
    Q_OBJECT
public:
    explicit TMediaQDP(QWidget* parent = nullptr);

    QGroupBox* GroupBox2;
    QComboBox* cbType;

protected:
    void prepareSelection() override;
    SqlText selectionSql() const override;
    void formatGrid() override;
    void printReport() override;
};

// The condition a type entry "code:name" adds ("bm_jiezhi=code"); none for
// an entry without a colon ("全部影音资料类别").
QString typeCondition(const QString& entry);
