#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

#include "data/sqltext.h"

namespace Ui {
class TUser;
}
class QDataWidgetMapper;
class QListWidgetItem;
class QSqlQueryModel;
class Table;

// The functions of lib_gongneng not granted to an account, by function code.
SqlText missingFunctionsSql(const QString& userCode);
// One line of the list of missing functions: two blanks, the code, three
// blanks, the description. The code is read back from the first six characters.
QString functionLine(int functionCode, const QString& description);
int functionCodeOfLine(const QString& line);
QStringList missingFunctionLines(const QString& userCode);

bool userCodeInUse(const QString& userCode);
// The right that keeps the account "system" able to manage the accounts.
bool isProtectedRight(const QString& userCode, int functionCode);
void grantFunction(const QString& userCode, int functionCode);
void revokeFunction(const QString& userCode, int functionCode);
// Whether the account is the only enabled one holding the right to manage
// the accounts (9900): disabling it, revoking that right or deleting it would
// lock every administrator out.
bool isLastAdministrator(const QString& userCode);
// The account and its rights, together or not at all.
void deleteAccount(const QString& userCode);

// The operator accounts and the functions granted to each.
class TUser : public QDialog {
    Q_OBJECT
public:
    explicit TUser(QWidget* parent = nullptr);
    ~TUser() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void FormCreate();
    void tbUserAfterScroll();
    void tbUserAfterInsert(int row);
    void tbUserAfterPost();
    void tbUserAfterCancel();
    void btSelectClick();
    void lstSelectDblClick(QListWidgetItem* item);
    void dbgSelectDblClick(const QModelIndex& index);
    void BitBtn1Click();

private:
    bool tbUserBeforePost(int row);
    void keepAdministratorEnabled(int row);
    void DBNavigatorDelete(int row);
    bool Editus_codeExit();
    void buildMissingFunctions();
    void refreshRights();
    QString currentCode() const;

    std::unique_ptr<Ui::TUser> ui;
    Table* tbUser;
    QSqlQueryModel* tbRight;
    QDataWidgetMapper* mapper;
    bool skip_ = false;
};
