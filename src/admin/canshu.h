#pragma once

#include <QChar>
#include <QDialog>
#include <QDir>
#include <memory>

namespace Ui {
class TCanShu;
}
class QDataWidgetMapper;
class Table;

// The backup folder as it is stored: trimmed and ending with the separator
// (an empty folder becomes the separator alone).
QString normaliseBackupFolder(const QString& folder, QChar separator = QDir::separator());

// The system parameters: the single row of lib_canshub, of which the screen
// shows the default backup folder on the database server.
class TCanShu : public QDialog {
    Q_OBJECT
public:
    explicit TCanShu(QWidget* parent = nullptr);
    ~TCanShu() override;

    // However the screen is left, the running program takes the folder shown.
    void done(int result) override;

private Q_SLOTS:
    void FormCreate();
    void OKButtonClick();
    void Table1NewRecord(int row);

private:
    bool Table1BeforePost(int row);
    void offerInsertOnlyWhenEmpty();

    std::unique_ptr<Ui::TCanShu> ui;
    Table* Table1;
    QDataWidgetMapper* mapper;
};
