/*
 * Runs the database server's full backup of Media from a dialog, and supplies the pieces it uses:
 * the weekday file name, the backup statement and the two messages. The dialog opens with today's
 * date, the backup folder held in the program's globals, the file name and the weekday. Leaving
 * the folder field normalises it. The backup button shows a notice and runs the statement through
 * runBackupStatement on the library database. It logs any failure cause, then shows either the
 * fixed failure text or the success text with the outcome of the check.
 */
#include "admin/backup.h"

#include "admin/canshu.h"
#include "core/clock.h"
#include "core/dberror.h"
#include "core/globals.h"
#include "core/inputmethod.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/ownerfolder.h"
#include "data/datasource.h"
#include "data/libdm.h"
#include "data/sqltext.h"
#include "ui_backup.h"
#include "widgets/screenkeys.h"

// Qt numbers the days 1 for Monday to 7 for Sunday, and that numbering is used directly as the
// rotation.
int backupWeekday(const QDate& day) {
    return day.dayOfWeek();
}

QString weekdayName(const QDate& day) {
    static const QStringList names{QStringLiteral("星期一"), QStringLiteral("星期二"),
                                   QStringLiteral("星期三"), QStringLiteral("星期四"),
                                   QStringLiteral("星期五"), QStringLiteral("星期六"),
                                   QStringLiteral("星期日")};
    // The names are in the same Monday-first order, so the weekday number minus one is the index.
    return names.at(backupWeekday(day) - 1);
}

QString backupFileName(const QDate& day) {
    // A Wednesday gives Media_3.dat, so the same file is written again each week on that weekday.
    return QStringLiteral("Media_%1.dat").arg(backupWeekday(day));
}

QString backupStatement(const QString& folder, const QString& file) {
    // folder and file are joined with nothing between them, so folder must already end with a
    // separator, as normaliseBackupFolder makes it. FORMAT,INIT has the server overwrite what the
    // file held.
    return QStringLiteral("backup database Media to disk=") + sqlQuote(folder + file) +
           QStringLiteral(" WITH FORMAT,INIT");
}

QString backupFailureMessage(const QString& folder, const QString& file) {
    // The lines are joined with CRLF for the message box, and the empty entries give blank lines
    // between the sections.
    return QStringList{QStringLiteral("备份数据库失败!"),
                       QString(),
                       QStringLiteral("可能有如下问题："),
                       QStringLiteral("  1、服务器中没有此目录：") + folder,
                       QStringLiteral("  2、此文件[") + file + QStringLiteral("]可能被锁定。"),
                       QStringLiteral("  3、硬盘空间不足"),
                       QString(),
                       QStringLiteral("解决办法："),
                       QStringLiteral("  1、请在服务器中建立此目录或改为已存在的目录"),
                       QStringLiteral("  2、请解除此文件的锁定或重起数据库服务器"),
                       QStringLiteral("  3、请在服务器的此目录所在硬盘腾出空间")}
        .join(QStringLiteral("\r\n"));
}

QString backupSuccessMessage(const QString& file, const BackupCheck& check) {
    // A negative item count means the file was checked without counting, so only the server's
    // check is reported.
    const QString checked =
        check.items < 0
            ? QStringLiteral("备份文件已由数据库服务器检查无误。")
            : QStringLiteral("备份文件已检查无误，内有影音资料 %1 条。").arg(check.items);
    return QStringList{
        QStringLiteral("数据库备份成功！"), QStringLiteral("建议及时将服务器以上目录中最新文件:"),
        file, QStringLiteral("备份到其他地方（如其他机器、其他硬盘或刻录到光盘中）"), checked}
        .join(QStringLiteral("\r\n"));
}

TBackUp::TBackUp(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TBackUp>()) {
    ui->setupUi(this);
    // The notice stays hidden until a backup runs.
    ui->lbNotice->hide();
    // The file name follows the note's text directly, whatever the font.
    ui->lbString->move(ui->Label6->x() + ui->Label6->sizeHint().width() + 4, ui->lbString->y());
    // Focus leaving the folder field triggers the folder's normalising.
    ui->edPath->installEventFilter(this);
    ScreenKeys::install(this, {});
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TBackUp::BitBtn1Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::close);
    // FormCreate fills the fields before the input-method rule is applied to every widget.
    FormCreate();
    applyInputMethodRuleToAll(this);
}

TBackUp::~TBackUp() = default;

void TBackUp::FormCreate() {
    const QDate today = Clock::today();
    ui->dtDate->setDate(today);
    // The parameters screen's done sets this value, so it is the last folder confirmed there.
    ui->edPath->setText(globals().backupFolder);
    ui->lbString->setText(backupFileName(today));
    ui->lbWeek->setText(weekdayName(today));
}

bool TBackUp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edPath) {
        if (event->type() == QEvent::FocusOut) edPathExit();
    }
    // The event is never consumed; the filter only watches for focus leaving the field.
    return QDialog::eventFilter(watched, event);
}

// The folder rule of the parameters screen, for this backup only.
void TBackUp::edPathExit() {
    ui->edPath->setText(normaliseBackupFolder(ui->edPath->text()));
}

void TBackUp::BitBtn1Click() {
    ui->lbNotice->show();
    // repaint paints at once, so the notice is seen before the statement blocks the event loop.
    ui->lbNotice->repaint();
    const QString folder = ui->edPath->text();
    const QString file = backupFileName(Clock::today());
    // The program's own folder is its choice, not the operator's: it is made
    // when missing. A folder the operator names must exist.
    if (folder == defaultBackupFolder()) makeOwnerOnlyFolder(folder, true);
    BackupCheck check;
    bool done = false;
    // The operator gets the fixed list of causes; the log gets the real one.
    const auto failed = [&folder, &file](const QString& cause) {
        qCWarning(lcAdmin).noquote() << "backup to" << folder + file << "failed:" << cause;
    };
    // Failures are only logged inside the handlers; the single message box comes after both catch
    // branches.
    try {
        check = runBackupStatement(TLibDM::LibDB(), TLibDM::dialect().kind(),
                                   backupStatement(folder, file));
        done = true;
    } catch (const DbError& e) {
        // DbError is caught before std::exception so that its own text is logged; exceptions of
        // any other type are not caught here.
        failed(e.text());
    } catch (const std::exception& e) {
        failed(QString::fromStdString(e.what()));
    }
    // The notice is hidden before either message box opens.
    ui->lbNotice->hide();
    if (!done) {
        Messages::error(QStringLiteral(" 错误提示"),
                        backupFailureMessage(folder, ui->lbString->text()));
        return;
    }
    Messages::info(QStringLiteral("提示信息"), backupSuccessMessage(ui->lbString->text(), check));
}
