// The Z39.50 servers of 联机检索, set up from the parameters screen.
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "admin/canshu.h"
#include "admin/z3950servers.h"
#include "core/modal.h"
#include "support/testsupport.h"

// Opens the parameters screen and presses btZ3950. A modal handler fills in and saves the servers
// dialog that the button opens, and the test then checks what was stored.
class TestZ3950Servers : public QObject {
    Q_OBJECT
private slots:
    void setUpFromParametersScreen();
};

void TestZ3950Servers::setUpFromParametersScreen() {
    TestWorld world;
    world.openDatabase();
    // The test starts from an empty server list, so the single server counted after saving can
    // only have come from this dialog.
    QCOMPARE(Z3950Servers::all().size(), 0);
    TCanShu canshu;
    canshu.show();
    int shown = 0;
    // While it is set, the handler answers every modal dialog. Any dialog that is not a
    // TZ3950Servers gets 0 at once. shown proves the servers dialog came exactly once.
    Modal::setHandler([&](QDialog& dialog) {
        auto* servers = qobject_cast<TZ3950Servers*>(&dialog);
        if (!servers) return 0;
        ++shown;
        dialog.show();
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tbServers"));
        // btAdd gives the row read back as row 0. Columns 0 to 3 take plain texts, and columns 4
        // and 5 hold combo boxes.
        dialog.findChild<QPushButton*>(QStringLiteral("btAdd"))->click();
        const QStringList cells{QStringLiteral("国家图书馆"), QStringLiteral("z3950.example.org"),
                                QStringLiteral("99999"), QStringLiteral("UCS01U")};
        for (int column = 0; column < cells.size(); ++column)
            table->item(0, column)->setText(cells[column]);
        qobject_cast<QComboBox*>(table->cellWidget(0, 4))->setCurrentIndex(1);
        qobject_cast<QComboBox*>(table->cellWidget(0, 5))
            ->setCurrentText(QStringLiteral("gb18030"));
        dialog.findChild<QSpinBox*>(QStringLiteral("edTimeout"))->setValue(20);
        // A port out of range is refused and the dialog stays open.
        dialog.findChild<QPushButton*>(QStringLiteral("btSave"))->click();
        // If port 99999 were accepted, the handler stops here and the checks on the message and on
        // port 2100 fail.
        if (dialog.result() == QDialog::Accepted) return 0;
        table->item(0, 2)->setText(QStringLiteral("2100"));
        // A picture of the filled dialog is saved only when LANYI_ARTEFACTS names a directory.
        if (const QString dir = qEnvironmentVariable("LANYI_ARTEFACTS"); !dir.isEmpty())
            dialog.grab().save(dir + QStringLiteral("/z3950servers.png"));
        dialog.findChild<QPushButton*>(QStringLiteral("btSave"))->click();
        // The dialog's own result goes back to the code that opened it.
        return dialog.result();
    });
    canshu.findChild<QPushButton*>(QStringLiteral("btZ3950"))->click();
    Modal::setHandler({});
    QCOMPARE(shown, 1);
    QVERIFY2(world.messages().lastText().contains(QStringLiteral("第1行：端口")),
             qPrintable(world.messages().lastText()));
    const QList<Z3950Server> saved = Z3950Servers::all();
    QCOMPARE(saved.size(), 1);
    // The host, port and column-3 text are joined as host:port/name.
    QCOMPARE(saved[0].address(), QStringLiteral("z3950.example.org:2100/UCS01U"));
    QCOMPARE(saved[0].syntax, MarcFlavour::Cnmarc);
    QCOMPARE(saved[0].charset, QStringLiteral("gb18030"));
    QCOMPARE(Z3950Servers::timeoutSeconds(), 20);
}

QTEST_MAIN(TestZ3950Servers)
#include "tst_z3950servers.moc"
