/*
 * Drives the report dialogs end to end from the main window. A test triggers a command. The modal
 * hook logs in as the operator stored by init and hands every other dialog to a per-test lambda
 * that clicks its buttons. The preview hook records each report's title and detail count instead
 * of showing the report. init pins the clock and inserts the operator, with rights 1000 and 8000,
 * and three catalogue items. cleanup clears every hook and unpins the clock so no test inherits
 * another's state.
 */
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/login.h"
#include "app/mediamain.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/modal.h"
#include "print/reportjob.h"
#include "reports/mediaqdp.h"
#include "reports/reportoutput.h"
#include "reports/userworkp.h"
#include "support/testsupport.h"

// The reports as an operator reaches them: from the main window's commands
// and from the catalogue screen's list.
class TestReportCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void printDialogsFromTheMainWindow_data();
    void printDialogsFromTheMainWindow();
    void catalogueListReportPrintsTheListedItems();
    void catalogueBookFormOfTheListedItems();

private:
    // Logs in as an operator with rights 1000 and 8000; other dialogs go to drive.
    void loginThen(const std::function<void(QDialog&)>& drive);

    std::unique_ptr<TestWorld> world_;
    // Holds alternating report titles and detail counts, one pair per preview, in the order the
    // previews happened.
    QStringList previewed_;
};

void TestReportCommands::init() {
    world_ = std::make_unique<TestWorld>();
    // Fixes the program's idea of today at 2002-05-17, the date of one inserted item.
    Clock::pin(QDateTime(QDate(2002, 5, 17), QTime(10, 0)));
    previewed_.clear();
    ReportOutput::setPreviewHandler([this](const ReportJob& job) {
        // layout() builds the document, so detailCount is the number of detail rows the report
        // would print.
        const ReportDocument doc = job.layout();
        previewed_ << job.title << QString::number(doc.detailCount);
    });
    world_->openDatabase();
    execDirect(
        "insert into lib_user (us_code, us_pass, us_name, us_sign) values ('op', 'pw', '操作员', "
        "'1')");
    execDirect("insert into lib_right (rg_code, rg_menucode) values ('op', 1000)");
    execDirect("insert into lib_right (rg_code, rg_menucode) values ('op', 8000)");
    // Each entry gives code, media type, title, date and user: two items of type 3 and one of type
    // 5, two by user 001 and one by 002.
    const char* items[] = {"1, 3, '梁祝', '2002-05-01', '001 张三'",
                           "2, 3, '茶馆', '2002-05-17', '002 李四'",
                           "3, 5, '史记', '2002-04-18', '001 张三'"};
    for (const char* item : items)
        execDirect(QString("insert into lib_bianma (bm_code, bm_jiezhi, bm_name, bm_date, bm_user) "
                           "values (%1)")
                       .arg(QString::fromUtf8(item)));
}

void TestReportCommands::cleanup() {
    // Clears the hooks set by init and loginThen so a later test starts without them; the preview
    // hook captures this object.
    Modal::setHandler({});
    ReportOutput::setPreviewHandler({});
    Clock::unpin();
    world_.reset();
}

void TestReportCommands::loginThen(const std::function<void(QDialog&)>& drive) {
    // The login dialog is answered by filling in code and password and clicking OK. Its own result
    // is returned, so a refused login reaches the caller as a rejection.
    Modal::setHandler([drive](QDialog& dialog) {
        if (auto* login = qobject_cast<TLogin*>(&dialog)) {
            login->findChild<QLineEdit*>("edCode")->setText("op");
            login->findChild<QLineEdit*>("edPass")->setText("pw");
            login->findChild<QPushButton*>("btOk")->click();
            return login->result();
        }
        // Every other dialog is driven synchronously inside the handler and then reported
        // Rejected, so the command returns only after drive has finished.
        drive(dialog);
        return int(QDialog::Rejected);
    });
}

void TestReportCommands::printDialogsFromTheMainWindow_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("previewed");
    // The menu names and the N-prefixed names reach the same dialog and report. The counts follow
    // init's rows: all three items appear in the two catalogue reports, and the workload report
    // has two rows.
    QTest::newRow("ms_printqd") << "ms_printqd"
                                << "TMediaQDP" << QStringList{"影音资料目录清单", "3"};
    QTest::newRow("N11") << "N11"
                         << "TMediaQDP" << QStringList{"影音资料目录清单", "3"};
    QTest::newRow("ms_printml") << "ms_printml"
                                << "TMediaSBP" << QStringList{"影音资料书本式目录", "3"};
    QTest::newRow("N13") << "N13"
                         << "TMediaSBP" << QStringList{"影音资料书本式目录", "3"};
    QTest::newRow("ms_geren") << "ms_geren"
                              << "TUserWorkP" << QStringList{"影音管理个人工作量统计表", "2"};
}

void TestReportCommands::printDialogsFromTheMainWindow() {
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    QFETCH(QStringList, previewed);
    QStringList shown;
    // Records the class of each non-login dialog, so the comparison below proves that exactly one
    // report dialog opened.
    loginThen([&](QDialog& d) {
        shown << d.metaObject()->className();
        auto* print = qobject_cast<TDateRangeDialog*>(&d);
        // On failure QVERIFY returns from the lambda only; the failure is still recorded for the
        // test.
        QVERIFY(print);
        // Choosing all dates and refreshing before printing makes the report cover every item,
        // whatever the pinned date.
        print->rdbAllDate->click();
        print->btRefresh->click();
        print->btPrint->click();
    });
    TMediaMain window;
    window.command(command)->trigger();
    QCOMPARE(shown, QStringList{dialog});
    QCOMPARE(previewed_, previewed);
}

void TestReportCommands::catalogueListReportPrintsTheListedItems() {
    loginThen([](QDialog& screen) {
        // Searching titles for 茶 leaves one item listed, so the list report prints one detail row.
        screen.findChild<QRadioButton*>("rbName")->click();
        screen.findChild<QLineEdit*>("edInput")->setText("茶");
        screen.findChild<QPushButton*>("btFastSelect")->click();
        screen.findChild<QPushButton*>("btPrintQD")->click();
    });
    TMediaMain window;
    window.command("ms_find")->trigger();
    QCOMPARE(previewed_, QStringList({"影音资料目录清单", "1"}));
    // Printing from the catalogue leaves no report start date behind.
    QVERIFY(!globals().reportBegin.isValid());
}

void TestReportCommands::catalogueBookFormOfTheListedItems() {
    const QString chosen = world_->dir() + "/书本式目录";
    // The save dialog is answered with a path in the test's folder; the handler is cleared once
    // the command returns.
    FileDialogs::setSaveHandler([&](const QString&, const QString&) { return chosen; });
    loginThen([](QDialog& screen) {
        screen.findChild<QRadioButton*>("rbName")->click();
        screen.findChild<QLineEdit*>("edInput")->setText("茶");
        screen.findChild<QPushButton*>("btFastSelect")->click();
        screen.findChild<QPushButton*>("btPrintSB")->click();
        screen.findChild<QPushButton*>("btFileSB")->click();
    });
    TMediaMain window;
    // Set beforehand, so the final check shows that printing from the catalogue clears a start
    // date that was already there.
    globals().reportBegin = QDate(2002, 5, 1);
    window.command("ms_find")->trigger();
    FileDialogs::setSaveHandler({});
    QCOMPARE(previewed_, QStringList({"影音资料书本式目录", "1"}));
    QVERIFY(!globals().reportBegin.isValid());
    // The save dialog's default extension completes the name.
    QFile file(chosen + ".txt");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(" \r\n\xb2\xe8\xb9\xdd\xa3\xbb"));  // 茶馆；
}

QTEST_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"
