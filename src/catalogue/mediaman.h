#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "catalogue/mediafind.h"
#include "catalogue/mediamode.h"
#include "exchange/marcmapping.h"
#include "items/itemrules.h"
#include "items/mediarecord.h"
#include "widgets/screenkeys.h"

class ItemListModel;
class QPushButton;
class QSqlQueryModel;
class ScanInput;

namespace Ui {
class TMediaMan;
}  // namespace Ui

// Asked while another workstation holds the item-code counter.
inline constexpr char kCounterLocked[] = "ID记录文件锁定，请重试一次,或取消！";

// The item catalogue screen: the list of items on the left, the record panel
// of the current item on the right, its programmes below. Opened with the
// hand-over text "VIEWONLY" it only browses.
class TMediaMan : public QDialog {
    Q_OBJECT
public:
    explicit TMediaMan(QWidget* owner = nullptr);
    ~TMediaMan() override;

    bool readOnly() const { return readOnly_; }
    bool adding() const { return adding_; }
    QString rememberedCondition() const { return condition_; }
    QString displayedCode() const { return displayedCode_; }
    ItemListModel& list() const { return *qrMain_; }
    int currentRow() const;

    void FillAllValue(const QString& codeText);

    // The list reports are made above the catalogue; the program hands the
    // screen the way to open each for the listed items.
    struct ListReports {
        std::function<void(QWidget* owner)> inventory;
        std::function<void(QWidget* owner)> bookForm;
        // The book-form text file: asks for the file name, then calls
        // handOver (which sets the selection) and writes the file.
        std::function<void(QWidget* owner, const std::function<void()>& handOver)> bookFormFile;
    };
    static void setListReports(ListReports reports);

public slots:
    void btAddClick();
    void btModiClick();
    void btCopyClick();
    void btOkClick();
    void btCancelClick();
    void btDeleteClick();
    void btExitClick();
    void btAllClick();
    void btSearchClick();
    void btFastSelectClick();
    void btFirstClick();
    void btPreClick();
    void btNextClick();
    void btLastClick();
    void btManListClick();
    void btPrintQDClick();
    void btPrintSBClick();
    void btFileSBClick();
    void rbClick();
    void ckbMoreClick();
    // 联机检索: copies a record from a Z39.50 server into the empty fields
    // of the edit (starting one to add when none is open).
    void btZ3950Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillFromRecord(const MarcReading& reading);
    void storeCopiedProgrammes(int code);
    void FormCreate();
    void fillMediaTypes();
    void qrMainAfterScroll(int row);
    void readEarlierRowsLater();
    void readEarlierRows();
    void reloadList(ListReload cause, const QString& given = {}, int savedCode = 0);
    void moveTo(int row);
    void afterListReload();
    void applyMode(EditMode mode);
    void startAdd();
    void startModify();
    void cancelEdit();
    void save();
    enum class Saved { Written, DeletedMeanwhile, Dropped };
    Saved writeOver(const MediaValues& values, int code);
    std::optional<int> addAskingWhileCounterHeld(const MediaValues& values);
    void reportFailure(const FieldFailure& failure);
    QWidget* fieldControl(ItemField field) const;
    void removeCurrent();
    MediaRecord typedRecord() const;
    void bm_bookidEnter();
    void bm_bookidExit();
    void bm_nameEnter();
    void bm_nameExit();
    void edInputEnter();
    void edInputReturn();
    void goToScannedItem(const QString& scanned);
    void pickTypedMediaType();
    void checkDuplicate(const QString& column, const QString& value);
    DuplicateCheckState duplicateState() const;
    FastField fastField() const;
    bool paperNotice();
    void handOverList();
    KeyTable keyTable();
    void functionKeyReleased(int key);

    std::unique_ptr<Ui::TMediaMan> ui;
    ScanInput* scanInput_ = nullptr;  // tells a scanned item code in edInput from typing
    ItemListModel* qrMain_ = nullptr;
    QSqlQueryModel* qrJieMu_ = nullptr;
    bool readOnly_ = false;
    bool adding_ = false;
    EditMode mode_ = EditMode::Browse;
    QString condition_;  // the remembered condition limiting the list
    QString displayedCode_;
    QStringList shownState_;  // the shown item's row as read, for Save in Modify mode
    QString bookidOnEntry_;
    QString nameOnEntry_;
    int newCode_ = 0;
    bool switching_ = false;  // focus moves made by the screen itself
    QPushButton* btZ3950_ = nullptr;
    // The programmes of a record copied into the edit, stored with it.
    QList<MarcItem::Programme> copiedProgrammes_;
};
