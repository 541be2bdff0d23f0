/*
 * Tests the backup dialog, the weekday file naming, the backup file check and the database
 * tidy-up, each against a fresh TestWorld. Most tests open a database, pin the clock so the
 * weekday file name is known, point the global backup folder at a folder under the world's
 * directory, build the dialog through Screen and click its button. They then read the messages the
 * world recorded and the files left on disk. The tests with `_data` rows from `addBackendRows` or
 * with a backend column run once per backend and need that backend's server.
 */
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>

#include "admin/backup.h"
#include "admin/zhengli.h"
#include "core/clock.h"
#include "core/dberror.h"
#include "core/globals.h"
#include "data/datasource.h"
#include "data/libdm.h"
#include "support/testsupport.h"

class TestBackUp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new world for every test, reset in cleanup, keeps the rows, folders and recorded messages
    // one test sets up from reaching the next.
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void weekdayNumberAndName_data();
    void weekdayNumberAndName();
    void dialogShowsToday();
    void folderRuleOnLeavingThePath_data();
    void folderRuleOnLeavingThePath();
    void shortcutUsesTheFolderAsTyped();
    void backupWritesACheckedFile_data() { addBackendRows(); }
    void backupWritesACheckedFile();
    void failedBackupKeepsTheOlderFile_data();
    void failedBackupKeepsTheOlderFile();
    void programsOwnFolderIsMadeWhenMissing();
    void checkCatchesABrokenFile_data();
    void checkCatchesABrokenFile();
    void tidyUpRemovesIncompleteRows_data() { addBackendRows(); }
    void tidyUpRemovesIncompleteRows();
    void tidyUpAnsweredNoDeletesNothing();

private:
    // Builds the dialog and finds its path edit and backup button by object name; a renamed
    // control leaves its pointer null.
    struct Screen {
        TBackUp dialog;
        QLineEdit* path;
        QPushButton* backup;
        Screen()
            : path(dialog.findChild<QLineEdit*>(QStringLiteral("edPath"))),
              backup(dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"))) {}
        // Reads a label found by object name, so the name must be one of the dialog's labels.
        QString label(const char* name) const {
            return dialog.findChild<QLabel*>(QLatin1String(name))->text();
        }
        // Selecting the whole path first makes the typed text replace it, as an operator's typing
        // over a selection would, instead of being added to the old folder.
        void type(const QString& text) {
            path->setFocus();
            path->selectAll();
            QTest::keyClicks(path, text);
        }
    };

    // Inserts items with codes 1 to count into lib_bianma; a count of zero inserts nothing. The
    // success message counts these, so addItems(3) gives "内有影音资料 3 条".
    void addItems(int count);
    QString folder(const QString& name) const;

    std::unique_ptr<TestWorld> world;
};

// A Wednesday: the backup file is Media_3.dat.
const QDateTime kWednesday(QDate(2026, 12, 9), QTime(10, 30));

void TestBackUp::addItems(int count) {
    for (int code = 1; code <= count; ++code)
        execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (%1, '影片%1')")
                       .arg(code));
}

// mkpath also succeeds when the folder exists; the trailing slash lets a file name be appended
// directly, as in folder("bak") + "Media_3.dat".
QString TestBackUp::folder(const QString& name) const {
    const QString path = world->dir() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path + QLatin1Char('/');
}

// Seven days in a row, Monday to Sunday: the file number follows the weekday with Monday as 1 and
// Sunday as 7, and the name is the Chinese weekday.
void TestBackUp::weekdayNumberAndName_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("Monday") << QDate(2026, 12, 7) << "Media_1.dat"
                            << "星期一";
    QTest::newRow("Tuesday") << QDate(2026, 12, 8) << "Media_2.dat"
                             << "星期二";
    QTest::newRow("Wednesday") << QDate(2026, 12, 9) << "Media_3.dat"
                               << "星期三";
    QTest::newRow("Thursday") << QDate(2026, 12, 10) << "Media_4.dat"
                              << "星期四";
    QTest::newRow("Friday") << QDate(2026, 12, 11) << "Media_5.dat"
                            << "星期五";
    QTest::newRow("Saturday") << QDate(2026, 12, 12) << "Media_6.dat"
                              << "星期六";
    QTest::newRow("Sunday") << QDate(2026, 12, 13) << "Media_7.dat"
                            << "星期日";
}

void TestBackUp::weekdayNumberAndName() {
    QFETCH(QDate, day);
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(backupFileName(day), file);
    QCOMPARE(weekdayName(day), name);
}

// On a pinned Sunday the dialog opens with that day, 星期日, Media_7.dat and the global backup folder
// in the path, with the notice label hidden.
void TestBackUp::dialogShowsToday() {
    world->openDatabase();
    Clock::pin(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    globals().backupFolder = QStringLiteral("/srv/backup/");
    Screen s;
    QCOMPARE(s.dialog.findChild<QDateEdit*>(QStringLiteral("dtDate"))->date(), QDate(2026, 12, 13));
    QCOMPARE(s.label("lbWeek"), QStringLiteral("星期日"));
    QCOMPARE(s.label("lbString"), QStringLiteral("Media_7.dat"));
    QCOMPARE(s.path->text(), QStringLiteral("/srv/backup/"));
    QVERIFY(s.dialog.findChild<QLabel*>(QStringLiteral("lbNotice"))->isHidden());
}

// Blanks around the path are trimmed and the platform separator is appended only when missing, so
// " /srv/bak " and "/srv/bak/" both end as "/srv/bak/".
void TestBackUp::folderRuleOnLeavingThePath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    const QString sep = QDir::separator();
    QTest::newRow("without separator") << " /srv/bak "
                                       << "/srv/bak" + sep;
    QTest::newRow("with separator") << "/srv/bak" + sep << "/srv/bak" + sep;
}

// Leaving the path field rewrites what it shows, but the global folder keeps its old value.
void TestBackUp::folderRuleOnLeavingThePath() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    world->openDatabase();
    globals().backupFolder = QStringLiteral("/old/");
    Screen s;
    s.dialog.show();
    // Focus changes only reach the path field once its window is active, so the leaving rule needs
    // the wait.
    QVERIFY(QTest::qWaitForWindowActive(&s.dialog));
    s.type(typed);
    s.backup->setFocus();  // as a mouse click on 备份 takes the focus first
    QCOMPARE(s.path->text(), shown);
    QCOMPARE(globals().backupFolder, QStringLiteral("/old/"));  // for this backup only
}

// A shortcut leaves the focus in the path, so no leaving rule runs and the folder is used exactly
// as typed. With typed = <dir>/bak/day the file name is joined straight on, giving
// <dir>/bak/dayMedia_3.dat.
void TestBackUp::shortcutUsesTheFolderAsTyped() {
    world->openDatabase();
    Clock::pin(kWednesday);
    const QString typed = folder(QStringLiteral("bak")) + QStringLiteral("day");
    Screen s;
    s.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&s.dialog));
    s.type(typed);
    // Through the window system, as a typed shortcut arrives; the button
    // clicks a moment later and leaves the focus where it was.
    QTest::keyClick(s.dialog.windowHandle(), Qt::Key_B, Qt::AltModifier);
    // Polls until the one message arrives, since the click comes after keyClick has returned.
    QTRY_COMPARE(world->messages().shown.size(), 1);
    QVERIFY(s.path->hasFocus());
    QCOMPARE(s.path->text(), typed);
    QVERIFY(QFile::exists(typed + QStringLiteral("Media_3.dat")));
    QCOMPARE(world->messages().shown.first().caption, QStringLiteral("提示信息"));
}

// Checks the whole success path: the weekday file, its mode, the message text with the item count,
// and that a later backup on the same weekday replaces the same file.
void TestBackUp::backupWritesACheckedFile() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    Clock::pin(kWednesday);
    addItems(3);
    const QString bak = folder(QStringLiteral("bak"));
    globals().backupFolder = bak;
    Screen s;
    s.backup->click();
    const QString target = bak + QStringLiteral("Media_3.dat");
    QVERIFY(QFile::exists(target));
    // 0600 leaves the file readable and writable by its owner only.
    QCOMPARE(fileMode(target), 0600);  // a copy of every record and password hash
    QCOMPARE(world->messages().shown.size(), 1);
    const MessageRequest shown = world->messages().shown.first();
    QCOMPARE(shown.caption, QStringLiteral("提示信息"));
    QCOMPARE(shown.text,
             QStringLiteral("数据库备份成功！\r\n建议及时将服务器以上目录中最新文件:\r\n"
                            "Media_3.dat\r\n备份到其他地方（如其他机器、其他硬盘或刻录到"
                            "光盘中）\r\n备份文件已检查无误，内有影音资料 3 条。"));
    QVERIFY(s.dialog.findChild<QLabel*>(QStringLiteral("lbNotice"))->isHidden());

    // A week later the same weekday's file is replaced by the new backup.
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (4, '一周后')"));
    // Seven days on is the same weekday, so the second backup targets the same Media_3.dat.
    Clock::pin(kWednesday.addDays(7));
    world->messages().clear();
    s.backup->click();
    QVERIFY2(world->messages().lastText().endsWith(QStringLiteral("内有影音资料 4 条。")),
             qPrintable(world->messages().lastText()));
    // The backend's own check counts 4 items, so the file on disk holds the row added after the
    // first backup and not the old copy.
    QCOMPARE(backend == Backend::Sqlite ? checkSqliteBackup(target) : checkPostgresBackup(target),
             4);
    // Only Media_3.dat remains, so nothing written beside it during the backup is left behind.
    QCOMPARE(QDir(bak).entryList(QDir::Files), QStringList{QStringLiteral("Media_3.dat")});
}

// ENOENT is the cause when the folder does not exist; EISDIR when a folder stands where the new
// file must be written.
void TestBackUp::failedBackupKeepsTheOlderFile_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("cause");  // the system's error, which the log names
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s, folder missing", backend) << backend << "missing" << ENOENT;
        QTest::addRow("%s, file cannot be written", backend) << backend << "blocked" << EISDIR;
    }
}

void TestBackUp::failedBackupKeepsTheOlderFile() {
    QFETCH(QString, problem);
    QFETCH(int, cause);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    Clock::pin(kWednesday);
    addItems(2);
    // Not const: the missing-folder case points the backup elsewhere while the older file stays in
    // bak.
    QString bak = folder(QStringLiteral("bak"));
    const QString older = bak + QStringLiteral("Media_3.dat");
    QFile file(older);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("last week");
    file.close();
    // The missing case aims at a folder never made. The other case makes a non-empty folder at
    // Media_3.dat.part, so that path cannot be opened as a file.
    if (problem == QLatin1String("missing")) {
        bak = world->dir() + QStringLiteral("/nowhere/");
    } else {
        // The new file is written beside the old one first; here it cannot be.
        QVERIFY(QDir().mkpath(older + QStringLiteral(".part/held")));
    }
    globals().backupFolder = bak;
    Screen s;
    // The operator reads the fixed list of causes; the log has the real one.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^backup to .*Media_3\\.dat failed: .*") +
                                         QRegularExpression::escape(qt_error_string(cause))));
    s.backup->click();
    QCOMPARE(world->messages().shown.size(), 1);
    QCOMPARE(world->messages().shown.first().caption, QStringLiteral(" 错误提示"));
    // The operator sees the fixed two-cause text naming the folder and the file, whatever the
    // system's cause was.
    QCOMPARE(world->messages().lastText(),
             backupFailureMessage(bak, QStringLiteral("Media_3.dat")));
    QVERIFY(world->messages().lastText().contains(
        QStringLiteral("  1、服务器中没有此目录：") + bak +
        QStringLiteral("\r\n  2、此文件[Media_3.dat]可能被锁定。")));
    // The older file still holds its bytes, so a failed backup never touched it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("last week"));
    // entryList with QDir::Files leaves out the .part folder, so this shows no new file was left
    // in bak.
    QCOMPARE(QDir(world->dir() + QStringLiteral("/bak")).entryList(QDir::Files),
             QStringList{QStringLiteral("Media_3.dat")});
    QVERIFY(s.dialog.findChild<QLabel*>(QStringLiteral("lbNotice"))->isHidden());
}

void TestBackUp::programsOwnFolderIsMadeWhenMissing() {
    // A server database: nothing made the folder beside the embedded one.
    world->openDatabase();
    Clock::pin(kWednesday);
    addItems(1);
    const QString bak = defaultBackupFolder();
    QVERIFY(!QFile::exists(bak));
    globals().backupFolder = bak;
    Screen s;
    s.backup->click();
    QCOMPARE(world->messages().shown.size(), 1);
    QCOMPARE(world->messages().shown.first().caption, QStringLiteral("提示信息"));
    // The folder made for the backup gets 0700, the file inside it 0600.
    QCOMPARE(fileMode(bak), 0700);
    QCOMPARE(fileMode(bak + QStringLiteral("Media_3.dat")), 0600);
}

void TestBackUp::checkCatchesABrokenFile_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("damage");
    for (const char* backend : {"sqlite", "postgres"}) {
        QTest::addRow("%s, cut short", backend) << backend << "truncated";
        QTest::addRow("%s, empty", backend) << backend << "empty";
        QTest::addRow("%s, other file", backend) << backend << "other";
    }
}

// Writes a real backup, damages it three ways and expects the backend's check to reject each.
void TestBackUp::checkCatchesABrokenFile() {
    QFETCH(QString, damage);
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    // Enough rows that the item table spans many pages and compressed blocks.
    execDirect(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where "
                       "i < 2000) insert into lib_bianma (bm_code, bm_name, bm_summaary) "
                       "select i, 'title', '%1' from n")
            .arg(QString(400, QLatin1Char('x'))));
    const QString target = world->dir() + QStringLiteral("/Media_1.dat");
    // Runs the backup statement directly for the open backend; the result counts the 2000 items it
    // wrote.
    const BackupCheck written = runBackupStatement(
        TLibDM::LibDB(), TLibDM::dialect().kind(),
        QStringLiteral("backup database Media to disk='%1' WITH FORMAT,INIT").arg(target));
    QCOMPARE(written.items, 2000);
    QFile file(target);
    if (damage == QLatin1String("truncated")) {
        // Halving the size cuts the file mid-way; resize(0) empties it; the third case overwrites
        // it with plain text.
        QVERIFY(file.resize(file.size() / 2));
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(file.resize(0));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a backup at all\n");
        file.close();
    }
    const auto check = backend == Backend::Sqlite ? checkSqliteBackup : checkPostgresBackup;
    // Each damage must make the check throw DbError, not return a count.
    QVERIFY_THROWS_EXCEPTION(DbError, check(target));
    // The pattern also matches names with a suffix, so the check leaves no working file beside the
    // backup.
    QCOMPARE(QDir(world->dir()).entryList({QStringLiteral("Media_1.dat*")}, QDir::Files),
             QStringList{QStringLiteral("Media_1.dat")});
}

// Items with code 0, an empty name or a blank name are removed; the NULL name and the padded name
// stay, leaving codes 7 and 8. Programmes 0, 5, 6 and 99 lose their item and go, while 7, 8, 8 and
// the NULL-code one remain.
void TestBackUp::tidyUpRemovesIncompleteRows() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (0, '无编码')"));
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (5, '')"));
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (6, '   ')"));
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (7, NULL)"));
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (8, ' 完整 ')"));
    for (const int code : {0, 5, 6, 7, 8, 8, 99})
        execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_title) values (%1, '节目')")
                       .arg(code));
    execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_title) values (NULL, '无主')"));
    // The queued answer is given to the confirmation question, so the tidy-up goes ahead.
    world->messages().answers << QMessageBox::Yes;
    w_zhengliClick();
    QCOMPARE(
        world->messages().texts(),
        (QStringList{QStringLiteral("您确定要整理数据库吗？系统将删除表中的空记录及其他一些处理！"),
                     QStringLiteral("整理数据库完成！")}));
    const MessageRequest question = world->messages().shown.first();
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Enter on the question deletes nothing.
    QCOMPARE(question.defaultButton, QMessageBox::No);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_bianma")).toInt(), 2);
    QCOMPARE(
        scalar(QStringLiteral("select count(*) from lib_bianma where bm_code in (7, 8)")).toInt(),
        2);
    // The programmes of 7 and 8 stay, and the one without an item code (never matched).
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 4);
    // A NULL jm_code makes "not in" unknown rather than true, so the programme without an item
    // code is not counted here.
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu where jm_code not in "
                                   "(select bm_code from lib_bianma)"))
                 .toInt(),
             0);
}

// Answering No shows only the question, with no completion message, and both tables keep their
// rows.
void TestBackUp::tidyUpAnsweredNoDeletesNothing() {
    world->openDatabase();
    execDirect(QStringLiteral("insert into lib_bianma (bm_code, bm_name) values (5, '')"));
    execDirect(QStringLiteral("insert into lib_jiemu (jm_code, jm_title) values (99, '节目')"));
    world->messages().answers << QMessageBox::No;
    w_zhengliClick();
    QCOMPARE(world->messages().shown.size(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_bianma")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt(), 1);
}

QTEST_MAIN(TestBackUp)
#include "tst_backup.moc"
