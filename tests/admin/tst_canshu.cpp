/*
 * Tests the parameter dialog that keeps the backup folder in lib_canshub: the pure folder
 * normaliser, posting with F3, inserting with F2 while the table is empty, and how closing the
 * dialog takes the shown folder into the globals. Each test gets a fresh TestWorld. Screen builds
 * the dialog and finds the folder edit and the record bar by object name, and `type` replaces the
 * folder text as an operator would.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "admin/canshu.h"
#include "core/globals.h"
#include "support/testsupport.h"
#include "widgets/recordbar.h"

class TestCanShu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    void normaliseBackupFolder_data();
    void normaliseBackupFolder();
    void postStoresNormalisedFolder_data() { addBackendRows(); }
    void postStoresNormalisedFolder();
    void emptyTableOffersInsertOnce();
    void rowPresentOffersNoInsert();
    void leavingTakesTheShownFolder_data();
    void leavingTakesTheShownFolder();

private:
    struct Screen {
        TCanShu dialog;
        QLineEdit* folder;
        RecordBar* bar;
        Screen()
            : folder(dialog.findChild<QLineEdit*>(QStringLiteral("DBEdit7"))),
              bar(dialog.findChild<RecordBar*>(QStringLiteral("DBNavigator"))) {}
        void type(const QString& text) {
            folder->setFocus();
            folder->selectAll();
            QTest::keyClicks(folder, text);
        }
    };

    std::unique_ptr<TestWorld> world;
};

void TestCanShu::normaliseBackupFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("stored");
    const QChar backslash('\\');
    const QChar slash('/');
    QTest::newRow("blanks around, no separator") << " d:\\bak " << backslash << "d:\\bak\\";
    QTest::newRow("already ends with it") << "d:\\bak\\" << backslash << "d:\\bak\\";
    QTest::newRow("blanks after the separator") << "d:\\bak\\  " << backslash << "d:\\bak\\";
    QTest::newRow("empty") << "" << backslash << "\\";
    QTest::newRow("only blanks") << "   " << backslash << "\\";
    QTest::newRow("unix folder") << " /srv/backup" << slash << "/srv/backup/";
    QTest::newRow("unix folder ending in /") << "/srv/backup/" << slash << "/srv/backup/";
    QTest::newRow("unix empty") << "" << slash << "/";
}

void TestCanShu::normaliseBackupFolder() {
    QFETCH(QString, folder);
    QFETCH(QChar, separator);
    QFETCH(QString, stored);
    QCOMPARE(::normaliseBackupFolder(folder, separator), stored);
}

// F3 posts the edited row: the stored folder is normalised with the platform separator and the
// table still holds one row, so posting updates and never inserts. The field then shows the stored
// value, and no message is shown.
void TestCanShu::postStoresNormalisedFolder() {
    const Backend backend = LANYI_BACKEND();
    LANYI_REQUIRE_SERVER(backend);
    world->openDatabase(backend);
    execDirect(
        QStringLiteral("insert into lib_canshub (cs_bkpath) values ('c:\\mssql7\\backup\\')"));
    Screen s;
    QCOMPARE(s.folder->text(), QStringLiteral("c:\\mssql7\\backup\\"));
    s.type(QStringLiteral(" /srv/bak "));
    QTest::keyClick(s.folder, Qt::Key_F3);
    const QString expected = QStringLiteral("/srv/bak") + QDir::separator();
    QCOMPARE(scalar(QStringLiteral("select cs_bkpath from lib_canshub")).toString(), expected);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_canshub")).toInt(), 1);
    QCOMPARE(s.folder->text(), expected);
    QVERIFY(world->messages().shown.isEmpty());
}

// An empty table offers Insert and not Delete. F2 starts an insert and hides Insert, F3 stores one
// row with cs_continue "0", and a second F2 starts nothing because a row now exists.
void TestCanShu::emptyTableOffersInsertOnce() {
    world->openDatabase();
    Screen s;
    QVERIFY(s.bar->isShown(RecordBar::Insert));
    QVERIFY(!s.bar->isShown(RecordBar::Delete));
    QVERIFY(s.folder->text().isEmpty());
    QTest::keyClick(s.folder, Qt::Key_F2);
    QVERIFY(s.bar->isInserting());
    QVERIFY(!s.bar->isShown(RecordBar::Insert));
    s.type(QStringLiteral("e:\\backup"));
    QTest::keyClick(s.folder, Qt::Key_F3);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_canshub")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select cs_continue from lib_canshub")).toString(),
             QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select cs_bkpath from lib_canshub")).toString(),
             QStringLiteral("e:\\backup") + QDir::separator());
    QTest::keyClick(s.folder, Qt::Key_F2);
    QVERIFY(!s.bar->isInserting());
    QCOMPARE(s.dialog.findChild<QAbstractItemModel*>()->rowCount(), 1);
}

// With a row present neither F2 nor a click on Insert starts an insert. cs_continue stays NULL, so
// only an inserted row gets "0".
void TestCanShu::rowPresentOffersNoInsert() {
    world->openDatabase();
    execDirect(QStringLiteral("insert into lib_canshub (cs_bkpath) values ('c:\\bak\\')"));
    Screen s;
    QVERIFY(!s.bar->isShown(RecordBar::Insert));
    QVERIFY(s.bar->isShown(RecordBar::Post));
    QTest::keyClick(s.folder, Qt::Key_F2);
    s.bar->click(RecordBar::Insert);
    QVERIFY(!s.bar->isInserting());
    QTest::keyClick(s.folder, Qt::Key_F3);
    QCOMPARE(scalar(QStringLiteral("select count(*) from lib_canshub")).toInt(), 1);
    QVERIFY(scalar(QStringLiteral("select cs_continue from lib_canshub")).isNull());
}

void TestCanShu::leavingTakesTheShownFolder_data() {
    QTest::addColumn<bool>("withOkButton");
    QTest::newRow("退出 button") << true;
    QTest::newRow("Esc") << false;
}

// Closing with 退出 or Esc puts the folder into the globals as shown, without normalising it, while
// the database keeps its old value because nothing was posted.
void TestCanShu::leavingTakesTheShownFolder() {
    QFETCH(bool, withOkButton);
    world->openDatabase();
    execDirect(QStringLiteral("insert into lib_canshub (cs_bkpath) values ('c:\\bak\\')"));
    globals().backupFolder = QStringLiteral("c:\\bak\\");
    Screen s;
    s.dialog.show();
    s.type(QStringLiteral("d:\\new"));
    if (withOkButton)
        s.dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    else
        QTest::keyClick(&s.dialog, Qt::Key_Escape);
    QVERIFY(!s.dialog.isVisible());
    QCOMPARE(globals().backupFolder, QStringLiteral("d:\\new"));  // taken as shown, not stored
    QCOMPARE(scalar(QStringLiteral("select cs_bkpath from lib_canshub")).toString(),
             QStringLiteral("c:\\bak\\"));
}

QTEST_MAIN(TestCanShu)
#include "tst_canshu.moc"
