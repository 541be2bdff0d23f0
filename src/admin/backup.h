#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <memory>

#include "data/serverbackup.h"

namespace Ui {
class TBackUp;
}

// The backup files rotate by weekday: 1 for Monday to 7 for Sunday.
int backupWeekday(const QDate& day);
QString weekdayName(const QDate& day);
// "Media_" + weekday number + ".dat".
QString backupFileName(const QDate& day);
// The statement that has the server write its backup to folder + file.
QString backupStatement(const QString& folder, const QString& file);
// The fixed failure message, naming the folder and the file.
QString backupFailureMessage(const QString& folder, const QString& file);
// The success message, with the line on the check of the written file.
QString backupSuccessMessage(const QString& file, const BackupCheck& check);

// The backup dialog: the server writes a full backup to a file per weekday
// in a folder on its own disk; the dialog stays open after either outcome.
class TBackUp : public QDialog {
    Q_OBJECT
public:
    explicit TBackUp(QWidget* parent = nullptr);
    ~TBackUp() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void BitBtn1Click();

private:
    void FormCreate();
    void edPathExit();

    std::unique_ptr<Ui::TBackUp> ui;
};
