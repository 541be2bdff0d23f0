#pragma once

#include <QDialog>
#include <QVariant>
#include <memory>
#include <optional>

namespace Ui {
class TJieZhi;
}
class JieZhiTable;

// Why a media type code cannot be posted, or nothing when it can: the code
// is required and a whole number from 0 to 99.
std::optional<QString> jieZhiCodeProblem(const QVariant& code);
// How many catalogued items are of the given media type.
int itemsOfMediaType(int code);

// The media type table: codes and names of the carriers items are
// catalogued on, edited in a grid through the record bar.
class TJieZhi : public QDialog {
    Q_OBJECT
public:
    explicit TJieZhi(QWidget* parent = nullptr);
    ~TJieZhi() override;

private Q_SLOTS:
    void FormCreate();
    void OKButtonClick();
    void tbJieZhiDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

private:
    bool tbJieZhiBeforePost(int row);
    void DBNavigatorDelete(int row);

    std::unique_ptr<Ui::TJieZhi> ui;
    JieZhiTable* tbJieZhi;
};
