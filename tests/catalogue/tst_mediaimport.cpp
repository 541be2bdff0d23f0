#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>

#include "catalogue/listexport.h"
#include "catalogue/mediaimport.h"
#include "catalogue/mediaman.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/modal.h"
#include "support/testsupport.h"

// The import screen and the catalogue's export: what the operator sees and
// what the database holds after each choice.
class TestMediaImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void previewFollowsChoicesThenImports();
    void exportOfTheListedItems();

private:
    QString writeGbk(const QString& name, const QString& text);
    static int items() { return scalar(QStringLiteral("select count(*) from lib_bianma")).toInt(); }
    std::unique_ptr<TestWorld> world_;
};

void TestMediaImport::init() {
    world_ = std::make_unique<TestWorld>();
    world_->openDatabase();
    Clock::pin(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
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
    const QString path =
        writeGbk(QStringLiteral("清单.csv"), QStringLiteral("媒体名称,媒体类型,价格,备注\n"
                                                            "红楼梦,录像带,￥12.5,第一盘\n"
                                                            "西游记,蓝光碟,3,\n"
                                                            ",录像带,1,没有名称\n"));
    TMediaImport screen;
    screen.setItemsFile(path);
    auto* format = screen.findChild<QLabel*>(QStringLiteral("lbFormat"));
    QCOMPARE(format->text(), QStringLiteral("GBK编码，逗号分隔"));
    auto* preview = screen.findChild<QTableWidget*>(QStringLiteral("tbPreview"));
    QCOMPARE(preview->rowCount(), 3);
    QCOMPARE(preview->item(0, 3)->text(), QStringLiteral("12.50"));  // as it will be stored
    QVERIFY(preview->item(1, 2)->toolTip().contains(QStringLiteral("蓝光碟")));
    QVERIFY(preview->item(2, 1)->toolTip().contains(QStringLiteral("媒体名称不能为空")));
    QCOMPARE(screen.lastPreview()->items.toAdd, 1);

    // The unknown type, ticked, becomes a new type: the preview follows at once.
    auto* types = screen.findChild<QListWidget*>(QStringLiteral("lwNewTypes"));
    QCOMPARE(types->count(), 1);
    types->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(screen.lastPreview()->items.toAdd, 2);
    // The 备注 column mapped by hand to 提要.
    auto* mapping = screen.findChild<QTableWidget*>(QStringLiteral("tbMapping"));
    auto* field = qobject_cast<QComboBox*>(mapping->cellWidget(3, 1));
    QCOMPARE(field->currentData().toInt(), int(ItemColumn::Ignore));
    field->setCurrentIndex(field->findText(QStringLiteral("提要")));
    QCOMPARE(preview->item(0, 4)->text(), QStringLiteral("第一盘"));

    auto* import = screen.findChild<QPushButton*>(QStringLiteral("btImport"));
    QVERIFY(import->isEnabled());
    import->click();
    QVERIFY2(world_->messages().lastText().startsWith(QStringLiteral("已导入资料2条")),
             qPrintable(world_->messages().lastText()));
    QVERIFY(world_->messages().lastText().contains(QStringLiteral("清单.rejects.csv")));
    QCOMPARE(items(), 2);
    QCOMPARE(scalar(QStringLiteral("select bm_summaary from lib_bianma where bm_name='红楼梦'"))
                 .toString(),
             QStringLiteral("第一盘"));
    QCOMPARE(scalar(QStringLiteral("select bm_user from lib_bianma where bm_name='红楼梦'"))
                 .toString()
                 .trimmed(),
             QStringLiteral("lib01 张三"));
    // Read again, every row is now a duplicate of the catalogue or rejected.
    QCOMPARE(screen.lastPreview()->items.toAdd, 0);
    QVERIFY(!import->isEnabled());
}

void TestMediaImport::exportOfTheListedItems() {
    execDirect(QStringLiteral(
        "insert into lib_bianma(bm_code,bm_jiezhi,bm_name) values(1,1,'梁祝'),(2,3,'茶馆')"));
    const QString path = world_->dir() + QStringLiteral("/导出");
    FileDialogs::setSaveHandler([&](const QString&, const QString&) { return path; });
    {
        TMediaMan screen;
        auto* action = screen.findChild<QAction*>(QStringLiteral("acExport"));
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    }
    exportListedItems(nullptr, QStringLiteral("bm_jiezhi=3"));
    QVERIFY2(world_->messages().lastText().startsWith(QStringLiteral("已导出资料1条、节目0个")),
             qPrintable(world_->messages().lastText()));
    QFile file(path + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QStringLiteral("茶馆")));
    QVERIFY(!text.contains(QStringLiteral("梁祝")));
}

QTEST_MAIN(TestMediaImport)
#include "tst_mediaimport.moc"
