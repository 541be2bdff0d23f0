/*
 * Drives the media import screen and the catalogue export end to end against a new TestWorld
 * database. Each test builds its input files: a GBK-encoded CSV list, or a workbook and a UTF-8
 * CSV exported from two seeded items and three programmes. It then feeds them to the import screen
 * or the export dialog and checks the preview counts, enabled controls, captured messages and
 * table rows that result. init pins the clock and sets the logged-in user before every test, and
 * cleanup drops the TestWorld so each test starts again. In the export test, modal dialogs go to a
 * handler installed for that test and cleared straight after the export.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "catalogue/listexport.h"
#include "catalogue/mediaexport.h"
#include "catalogue/mediaimport.h"
#include "catalogue/mediaman.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/modal.h"
#include "exchange/exporter.h"
#include "exchange/textencoding.h"
#include "support/testsupport.h"

// The import screen and the catalogue's export: what the operator sees and
// what the database holds after each choice.
class TestMediaImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void previewFollowsChoicesThenImports();
    void programmesFromTheWorkbookOrAnotherFile();
    void keyboardOnly();
    void exportOfTheListedItems_data();
    void exportOfTheListedItems();

private:
    // Writes text to name inside the test world's directory, encoded as GBK, and returns the full
    // path; a failed open or a short write stops the whole run through qFatal, so no test ever
    // reads a half-written file.
    QString writeGbk(const QString& name, const QString& text);
    // Row counts of the item table and the programme table, read after an import to see how many
    // rows went in.
    static int items() { return scalar(QStringLiteral("select count(*) from lib_bianma")).toInt(); }
    static int programmes() {
        return scalar(QStringLiteral("select count(*) from lib_jiemu")).toInt();
    }
    // Two items and three programmes exported as a workbook (资料, 节目)
    // and as CSV files, then taken out of the database again.
    void exportedCatalogue(QString* workbook, QString* csv);
    // Owns the test's directory, database and captured messages; created afresh in init and
    // destroyed in cleanup.
    std::unique_ptr<TestWorld> world_;
};

void TestMediaImport::init() {
    world_ = std::make_unique<TestWorld>();
    world_->openDatabase();
    // Pinned so that whatever the code under test reads as the current time is identical on every
    // run.
    Clock::pin(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    // The logged-in user; the import writes it into bm_user as the code and the name joined by a
    // space.
    globals().login = {QStringLiteral("lib01"), QStringLiteral("张三")};
}

void TestMediaImport::cleanup() {
    world_.reset();
}

QString TestMediaImport::writeGbk(const QString& name, const QString& text) {
    const QString path = world_->dir() + QLatin1Char('/') + name;
    QFile file(path);
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("write");
    return path;
}

void TestMediaImport::previewFollowsChoicesThenImports() {
    // A header line and three rows: one with a full-width yuan sign in its price, one with a media
    // type the catalogue lacks, and one with no name. Only the first can be imported at the start,
    // so toAdd begins at 1.
    const QString path =
        writeGbk(QStringLiteral("清单.csv"), QStringLiteral("媒体名称,媒体类型,价格,备注\n"
                                                            "红楼梦,录像带,￥12.5,第一盘\n"
                                                            "西游记,蓝光碟,3,\n"
                                                            ",录像带,1,没有名称\n"));
    TMediaImport screen;
    screen.setItemsFile(path);
    auto* format = screen.findChild<QLabel*>(QStringLiteral("lbFormat"));
    // The screen is given only the path, so the encoding and the separator are detected from the
    // file's bytes.
    QCOMPARE(format->text(), QStringLiteral("GBK编码，逗号分隔"));
    auto* preview = screen.findChild<QTableWidget*>(QStringLiteral("tbPreview"));
    // Three data rows: the header line is used for the mapping and is not shown as a row.
    QCOMPARE(preview->rowCount(), 3);
    // ￥12.5 is parsed and shown with two decimals, 12.50, rather than as it was typed.
    QCOMPARE(preview->item(0, 3)->text(), QStringLiteral("12.50"));  // as it will be stored
    QVERIFY(preview->item(1, 2)->toolTip().contains(QStringLiteral("蓝光碟")));
    // The nameless row is marked through a tooltip on its cell, just as the unknown type is marked
    // on row 1.
    QVERIFY(preview->item(2, 1)->toolTip().contains(QStringLiteral("媒体名称不能为空")));
    QCOMPARE(screen.lastPreview()->items.toAdd, 1);

    // The unknown type, ticked, becomes a new type: the preview follows at once.
    auto* types = screen.findChild<QListWidget*>(QStringLiteral("lwNewTypes"));
    // Exactly one type in the file is missing from the catalogue: 蓝光碟.
    QCOMPARE(types->count(), 1);
    // When LANYI_ARTEFACTS names a directory, a screenshot of the preview is saved there;
    // otherwise nothing is written.
    if (const QString dir = qEnvironmentVariable("LANYI_ARTEFACTS"); !dir.isEmpty())
        screen.grab().save(dir + QStringLiteral("/mediaimport-preview.png"));
    types->item(0)->setCheckState(Qt::Checked);
    // 西游记 now counts, so toAdd goes from 1 to 2; the nameless row stays rejected.
    QCOMPARE(screen.lastPreview()->items.toAdd, 2);
    // The 备注 column mapped by hand to 提要.
    auto* mapping = screen.findChild<QTableWidget*>(QStringLiteral("tbMapping"));
    // Row 3 of the mapping table stands for the fourth file column, 备注; its cell in column 1 holds
    // the field combo box.
    auto* field = qobject_cast<QComboBox*>(mapping->cellWidget(3, 1));
    // 备注 is not matched to a field automatically, so it starts on Ignore.
    QCOMPARE(field->currentData().toInt(), int(ItemColumn::Ignore));
    field->setCurrentIndex(field->findText(QStringLiteral("提要")));
    // Changing the combo box alone refreshes the preview, and the fifth preview column now shows
    // the row's 备注 text.
    QCOMPARE(preview->item(0, 4)->text(), QStringLiteral("第一盘"));

    auto* import = screen.findChild<QPushButton*>(QStringLiteral("btImport"));
    QVERIFY(import->isEnabled());
    import->click();
    // The message reports the two items added and names the rejects file, which is the list's name
    // with .rejects before .csv.
    QVERIFY2(world_->messages().lastText().startsWith(QStringLiteral("已导入资料2条")),
             qPrintable(world_->messages().lastText()));
    QVERIFY(world_->messages().lastText().contains(QStringLiteral("清单.rejects.csv")));
    QCOMPARE(items(), 2);
    // The hand-made mapping reached the database: 红楼梦's summary column holds its 备注 text.
    QCOMPARE(scalar(QStringLiteral("select bm_summaary from lib_bianma where bm_name='红楼梦'"))
                 .toString(),
             QStringLiteral("第一盘"));
    // Compared after trimming, so any padding in the stored value does not matter.
    QCOMPARE(scalar(QStringLiteral("select bm_user from lib_bianma where bm_name='红楼梦'"))
                 .toString()
                 .trimmed(),
             QStringLiteral("lib01 张三"));
    // Read again, every row is now a duplicate of the catalogue or rejected.
    QCOMPARE(screen.lastPreview()->items.toAdd, 0);
    // With no row left to add, Import is disabled, so a second click cannot write the same items
    // again.
    QVERIFY(!import->isEnabled());
}

void TestMediaImport::exportedCatalogue(QString* workbook, QString* csv) {
    execDirect(
        QStringLiteral("insert into lib_bianma(bm_code,bm_jiezhi,bm_bookid,bm_name) "
                       "values(1,1,'7-1','梁祝'),(2,3,'7-2','茶馆')"));
    execDirect(
        QStringLiteral("insert into lib_jiemu(jm_code,jm_order,jm_title) "
                       "values(1,1,'化蝶'),(1,2,'十八相送'),(2,1,'第一幕')"));
    *workbook = world_->dir() + QStringLiteral("/目录.xlsx");
    *csv = world_->dir() + QStringLiteral("/目录.csv");
    // One workbook holds both the items and the programmes sheets; the CSV export puts the
    // programmes in a second file, which is found later through programmesPathFor.
    exportCatalogue({*workbook, ExportOptions::Format::Xlsx, QString(), {}});
    exportCatalogue({*csv, ExportOptions::Format::Csv, TextEncoding::kUtf8, {}});
    // Both tables are emptied, so importing the files adds every row afresh.
    execDirect(QStringLiteral("delete from lib_jiemu"));
    execDirect(QStringLiteral("delete from lib_bianma"));
}

void TestMediaImport::programmesFromTheWorkbookOrAnotherFile() {
    QString workbook, csv;
    exportedCatalogue(&workbook, &csv);
    TMediaImport screen;
    auto* source = screen.findChild<QComboBox*>(QStringLiteral("cbProgrammeSource"));
    auto* sheet = screen.findChild<QComboBox*>(QStringLiteral("cbProgrammeSheet"));
    auto* key = screen.findChild<QComboBox*>(QStringLiteral("cbProgrammeKey"));
    auto* otherFile = screen.findChild<QLineEdit*>(QStringLiteral("edProgrammes"));
    screen.setItemsFile(workbook);
    // Both items come from the workbook's first sheet; no programme source is chosen yet, so the
    // programme preview has no header and the key combo is disabled.
    QCOMPARE(screen.lastPreview()->items.toAdd, 2);
    QVERIFY(screen.lastPreview()->programmes.header.isEmpty());
    QVERIFY(!key->isEnabled());

    // A sheet of the same workbook: the one after the items' sheet, as an export writes it.
    source->setCurrentIndex(1);
    // Choosing the workbook enables the sheet combo and disables the other-file edit, and the
    // sheet defaults to 节目.
    QVERIFY(sheet->isEnabled());
    QVERIFY(!otherFile->isEnabled());
    QCOMPARE(sheet->currentText(), QStringLiteral("节目"));
    QCOMPARE(screen.lastPreview()->programmes.toAdd, 3);
    // Keyed by the standard number, the programmes' 编号 column finds no item.
    key->setCurrentIndex(1);
    // All three rows move from toAdd to rejected; key index 0 is then restored so that the next
    // step tests only the sheet.
    QCOMPARE(screen.lastPreview()->programmes.toAdd, 0);
    QCOMPARE(screen.lastPreview()->programmes.rejected, 3);
    key->setCurrentIndex(0);
    // The items' sheet as the programmes: refused in the preview, nothing to import.
    sheet->setCurrentIndex(0);
    QVERIFY(!screen.findChild<QPushButton*>(QStringLiteral("btImport"))->isEnabled());

    // A CSV list has no sheets: a second file instead.
    screen.setItemsFile(csv);
    // Loading a CSV puts the source back to index 0 and greys out item 1 of the combo's model, the
    // same-workbook choice.
    QCOMPARE(source->currentIndex(), 0);
    QVERIFY(!qobject_cast<QStandardItemModel*>(source->model())->item(1)->isEnabled());
    screen.setProgrammesFile(programmesPathFor(csv));
    // Setting a programmes file moves the source to index 2, the other-file choice, without the
    // combo being touched.
    QCOMPARE(source->currentIndex(), 2);
    QVERIFY(!sheet->isEnabled());
    QCOMPARE(screen.lastPreview()->programmes.toAdd, 3);
    screen.findChild<QPushButton*>(QStringLiteral("btImport"))->click();
    // One message gives both counts: two items and three programmes.
    QVERIFY2(world_->messages().lastText().startsWith(QStringLiteral("已导入资料2条、节目3个")),
             qPrintable(world_->messages().lastText()));
    QCOMPARE(programmes(), 3);
}

void TestMediaImport::keyboardOnly() {
    QString workbook, csv;
    exportedCatalogue(&workbook, &csv);
    TMediaImport screen;
    // Alt mnemonics and focusWidget work only on an active window, so the test waits for
    // activation before pressing any key.
    screen.show();
    QApplication::setActiveWindow(&screen);
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    // Object name of the widget with focus, or an empty string when nothing has focus.
    const auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    // Alt+F puts the focus in the file name edit.
    QTest::keyClick(&screen, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(focused(), QStringLiteral("edFile"));
    // Typed: QTest types Latin-1 only.
    const QString typed = world_->dir() + QStringLiteral("/list.xlsx");
    // The workbook's name is Chinese, so the path that is typed belongs to a copy with an ASCII
    // name.
    QVERIFY(QFile::copy(workbook, typed));
    QTest::keyClicks(QApplication::focusWidget(), typed);
    // Leaving the edit with Tab loads the file; no Enter and no button press is needed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(screen.lastPreview()->items.toAdd, 2);

    // Programmes: Alt+P, then the arrow keys choose the workbook's next sheet.
    QTest::keyClick(&screen, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(focused(), QStringLiteral("cbProgrammeSource"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Down moved the source from 0 to 1, and the preview now finds the three programmes on the 节目
    // sheet.
    QCOMPARE(screen.lastPreview()->programmes.toAdd, 3);

    // Tab goes from the mapping table through its drop-downs, not round its cells.
    auto* mapping = screen.findChild<QTableWidget*>(QStringLiteral("tbMapping"));
    mapping->setFocus();
    QTest::keyClick(mapping, Qt::Key_Tab);
    // The first Tab lands on the combo box in row 0, column 1, not on the next cell.
    QCOMPARE(QApplication::focusWidget(), mapping->cellWidget(0, 1));
    // One Tab for each remaining row walks down the column of combo boxes.
    for (int row = 1; row < mapping->rowCount(); ++row)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), mapping->cellWidget(mapping->rowCount() - 1, 1));
    // A Tab after the last combo box leaves the table for the programme mapping table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("tbProgrammeMapping"));

    // Esc while the rows go in cancels the import and leaves the screen open.
    auto* cancel = screen.findChild<QPushButton*>(QStringLiteral("btCancel"));
    // A zero-interval timer fires whenever events are processed during the import. It waits until
    // Cancel is enabled, which shows the rows are going in, then stops itself and presses Esc
    // exactly once.
    QTimer whileWorking;
    whileWorking.setInterval(0);
    connect(&whileWorking, &QTimer::timeout, &screen, [&] {
        if (!cancel->isEnabled()) return;
        whileWorking.stop();
        QTest::keyClick(&screen, Qt::Key_Escape);
    });
    whileWorking.start();
    QTest::keyClick(&screen, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(world_->messages().lastText(), QStringLiteral("导入已取消，数据库没有任何改变。"));
    QVERIFY(screen.isVisible());
    // Nothing from the cancelled run is left in the item table.
    QCOMPARE(items(), 0);
    // A second run, with no Esc, completes and reports both counts.
    QTest::keyClick(&screen, Qt::Key_I, Qt::AltModifier);
    QTRY_VERIFY2(world_->messages().lastText().startsWith(QStringLiteral("已导入资料2条、节目3个")),
                 qPrintable(world_->messages().lastText()));
    // When no import is running, Esc closes the screen instead of cancelling.
    QTest::keyClick(&screen, Qt::Key_Escape);
    QVERIFY(!screen.isVisible());
}

void TestMediaImport::exportOfTheListedItems_data() {
    // Each row gives the encoding asked for, the format's radio button, whether MARCXML syntax is
    // chosen, and the file name expected in the test directory. The extension follows the format,
    // although the path typed has none.
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<QString>("format");  // the radio button chosen
    QTest::addColumn<bool>("marcXml");
    QTest::addColumn<QString>("written");
    QTest::newRow("CSV, UTF-8 by default")
        << false << QStringLiteral("rbCsv") << false << QStringLiteral("导出.csv");
    QTest::newRow("CSV, GBK") << true << QStringLiteral("rbCsv") << false
                              << QStringLiteral("导出.csv");
    QTest::newRow("XLSX") << false << QStringLiteral("rbXlsx") << false
                          << QStringLiteral("导出.xlsx");
    QTest::newRow("MARC 21, ISO 2709")
        << false << QStringLiteral("rbMarc21") << false << QStringLiteral("导出.mrc");
    QTest::newRow("CNMARC, MARCXML")
        << false << QStringLiteral("rbCnmarc") << true << QStringLiteral("导出.xml");
}

void TestMediaImport::exportOfTheListedItems() {
    QFETCH(bool, gbk);
    QFETCH(QString, format);
    QFETCH(bool, marcXml);
    QFETCH(QString, written);
    // Two items; only 茶馆 has bm_jiezhi 3, which is the filter given to the export below.
    execDirect(QStringLiteral(
        "insert into lib_bianma(bm_code,bm_jiezhi,bm_name) values(1,1,'梁祝'),(2,3,'茶馆')"));
    {
        // The manager screen is built only to check its export action and its Ctrl+E shortcut,
        // then destroyed before the export runs.
        TMediaMan screen;
        auto* action = screen.findChild<QAction*>(QStringLiteral("acExport"));
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    }
    // No extension: the file names in the data rows expect the dialog to add one that suits the
    // format.
    const QString path = world_->dir() + QStringLiteral("/导出");
    // Every modal dialog goes to this handler, which fills in the choices by object name, presses
    // OK and returns the dialog's result.
    Modal::setHandler([&](QDialog& dialog) {
        auto* encoding = dialog.findChild<QComboBox*>(QStringLiteral("cbEncoding"));
        // UTF-8 (which spreadsheet programs read) unless GBK is asked for.
        if (encoding->currentData().toString() != TextEncoding::kUtf8)
            return int(QDialog::Rejected);
        if (gbk) encoding->setCurrentIndex(encoding->findData(TextEncoding::kGbk));
        dialog.findChild<QRadioButton*>(format)->setChecked(true);
        auto* syntax = dialog.findChild<QComboBox*>(QStringLiteral("cbSyntax"));
        // cbSyntax index 1 is the MARCXML choice; the MARC 21 row keeps index 0, ISO 2709.
        if (marcXml) syntax->setCurrentIndex(1);
        dialog.findChild<QLineEdit*>(QStringLiteral("edPath"))->setText(path);
        if (const QString dir = qEnvironmentVariable("LANYI_ARTEFACTS"); !dir.isEmpty())
            dialog.grab().save(dir + QStringLiteral("/mediaexport-") + format +
                               QStringLiteral(".png"));
        dialog.findChild<QPushButton*>(QStringLiteral("btOk"))->click();
        return dialog.result();
    });
    // Only rows matching bm_jiezhi=3 are exported, hence one item and no programmes.
    exportListedItems(nullptr, QStringLiteral("bm_jiezhi=3"));
    // Cleared so that later modal dialogs are not answered by this test's handler.
    Modal::setHandler({});
    QVERIFY2(world_->messages().lastText().startsWith(QStringLiteral("已导出资料1条、节目0个")),
             qPrintable(world_->messages().lastText()));
    QFile file(world_->dir() + QLatin1Char('/') + written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (format == QLatin1String("rbXlsx")) {
        // An XLSX file is a ZIP archive, and ZIP archives begin with PK.
        QVERIFY(bytes.startsWith("PK"));
        return;
    }
    if (format == QLatin1String("rbMarc21")) {
        // ISO 2709 marks each subfield with byte 0x1F followed by its code, here a, which comes
        // just before the title.
        QVERIFY(
            bytes.contains("\x1f"
                           "a茶馆"));
        return;
    }
    if (format == QLatin1String("rbCnmarc")) {
        // A record element with a tag 200 field that carries the title must appear in the MARCXML.
        QVERIFY(bytes.contains("<record"));
        QVERIFY(bytes.contains("tag=\"200\""));
        QVERIFY(bytes.contains("茶馆"));
        return;
    }
    // UTF-8 output begins with a byte order mark; GBK output does not.
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), !gbk);
    // GBK bytes are decoded with GB18030, which covers GBK.
    const QString text = gbk ? QStringDecoder("GB18030").decode(bytes) : QString::fromUtf8(bytes);
    QVERIFY(text.contains(QStringLiteral("茶馆")));
    // 梁祝 has bm_jiezhi 1, so its absence shows that the filter was applied.
    QVERIFY(!text.contains(QStringLiteral("梁祝")));
}

QTEST_MAIN(TestMediaImport)
#include "tst_mediaimport.moc"
