/*
 * Checks that Alt-letter shortcuts never collide within one window. Each dialog row builds one
 * screen through a factory. captionsOf gathers the captions of controls that can carry a mnemonic,
 * and clashes groups them by their marked letter. init opens a fresh database with one catalogue
 * row, sets a logged-in user and makes every modal dialog return Rejected, so screens that open
 * other dialogs while being built never wait for input. The menu test walks the main window's menu
 * bar and then each submenu in turn, checking every menu's entries only against their siblings.
 */
#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

#include "admin/backup.h"
#include "admin/canshu.h"
#include "admin/notepad.h"
#include "admin/user.h"
#include "app/aboutbox.h"
#include "app/chgpass.h"
#include "app/chinese.h"
#include "app/dbpara.h"
#include "app/helpwindow.h"
#include "app/login.h"
#include "app/mediamain.h"
#include "catalogue/jiezhi.h"
#include "catalogue/mediajiemu.h"
#include "catalogue/mediaman.h"
#include "catalogue/search.h"
#include "core/globals.h"
#include "core/modal.h"
#include "reports/mediaqdp.h"
#include "reports/mediasbp.h"
#include "reports/prtbookcard.h"
#include "reports/prtnots.h"
#include "reports/userworkp.h"
#include "support/testsupport.h"

namespace {

// The letter an "&" marks in a caption ("&&" is a plain ampersand).
QChar mnemonicOf(const QString& caption) {
    // The bound stops one short of the end, so a lone "&" at the end marks nothing. For "Save
    // &&&As" the "&&" pair is skipped, the loop moves to the third "&" and returns 'A'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&') continue;
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        // Upper-cased so "&file" and "&File" count as the same letter; "&open" gives 'O'.
        return caption.at(i + 1).toUpper();
    }
    // A null QChar means the caption has no mnemonic, and clashes skips it.
    return {};
}

// Every caption of a window whose "&" makes an Alt shortcut there, with
// the control it belongs to.
QList<QPair<QString, QString>> captionsOf(QWidget& window) {
    QList<QPair<QString, QString>> captions;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // findChildren also returns widgets inside nested windows; only widgets whose top-level
        // window is this one share its Alt keys.
        if (w->window() != &window) continue;
        // A label counts only when it has a buddy, because only then does its "&" move focus
        // anywhere. Each tab of a tab widget adds its own caption under the tab widget's name.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            captions.append({w->objectName(), button->text()});
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            captions.append({w->objectName(), label->text()});
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            captions.append({w->objectName(), group->title()});
        else if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                captions.append({w->objectName(), tabs->tabText(i)});
    }
    return captions;
}

// The captions that share their Alt letter with another, as "X: a, b".
QStringList clashes(const QList<QPair<QString, QString>>& captions) {
    // A multimap keeps every caption under its letter, so a letter used twice has a count above
    // one.
    QMultiMap<QChar, QString> byLetter;
    for (const auto& [name, caption] : captions)
        if (const QChar letter = mnemonicOf(caption); !letter.isNull())
            byLetter.insert(letter, name + QLatin1Char('=') + caption);
    QStringList found;
    // With "btOpen=&Open" and "btOptions=&Options" both filed under 'O', the result holds "O:
    // btOpen=&Open, btOptions=&Options"; letters used once produce nothing.
    for (const QChar letter : byLetter.uniqueKeys())
        if (byLetter.count(letter) > 1)
            found << QString(letter) + QStringLiteral(": ") + byLetter.values(letter).join(u", ");
    return found;
}

}  // namespace

// Alt and a letter reaches one control only: in every window of the program
// no two captions mark the same letter.
class TestMnemonics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void uniqueInEveryDialog_data();
    void uniqueInEveryDialog();
    void uniqueInEveryMenu();

private:
    // Created afresh for each test function and data row, and released in cleanup.
    std::unique_ptr<TestWorld> world_;
};

using DialogFactory = std::function<std::unique_ptr<QDialog>()>;
// Registers the factory type so a QTest data column can carry it.
Q_DECLARE_METATYPE(DialogFactory)

void TestMnemonics::init() {
    world_ = std::make_unique<TestWorld>();
    world_->openDatabase();
    // The item with code 1 that the "programmes" row hands over as "1:西游记".
    execDirect(
        QStringLiteral("insert into lib_bianma (bm_code, bm_jiezhi, bm_name) values "
                       "(1, 1, '西游记')"));
    globals().login = {QStringLiteral("system"), QStringLiteral("系统管理员")};
    // Any dialog a screen opens modally while it is being built is answered Rejected at once.
    Modal::setHandler([](QDialog&) { return int(QDialog::Rejected); });
}

void TestMnemonics::cleanup() {
    world_.reset();
}

void TestMnemonics::uniqueInEveryDialog_data() {
    QTest::addColumn<DialogFactory>("make");
    // Each call names a row and stores its factory. The factory runs later inside the test
    // function, after init has prepared the database.
    const auto row = [](const char* name, DialogFactory make) {
        QTest::newRow(name) << std::move(make);
    };
    row("login", [] { return std::make_unique<TLogin>(); });
    row("password change", [] { return std::make_unique<TChgPass>(); });
    row("connection settings", [] { return std::make_unique<TDbPara>(); });
    row("input method", [] { return std::make_unique<TChinese>(); });
    row("about box", [] { return std::make_unique<TAboutBox>(); });
    row("help", [] { return std::make_unique<THelpWindow>(QStringLiteral("Index.htm")); });
    // handOver is set just before construction, so the catalogue screen is checked both without it
    // and, in the next row, with "VIEWONLY".
    row("catalogue", [] {
        globals().handOver.clear();
        return std::make_unique<TMediaMan>();
    });
    row("catalogue query", [] {
        globals().handOver = QStringLiteral("VIEWONLY");
        return std::make_unique<TMediaMan>();
    });
    row("programmes", [] {
        globals().handOver = QStringLiteral("1:西游记");
        return std::make_unique<TMediaJieMu>();
    });
    row("media types", [] { return std::make_unique<TJieZhi>(); });
    row("query builder", [] { return std::make_unique<TSearch>(); });
    row("inventory list", [] { return std::make_unique<TMediaQDP>(); });
    row("book-form catalogue", [] { return std::make_unique<TMediaSBP>(); });
    row("workload", [] { return std::make_unique<TUserWorkP>(); });
    row("spine labels", [] { return std::make_unique<TPrtNoTS>(); });
    row("catalogue cards", [] { return std::make_unique<TPrtBookCard>(); });
    row("users", [] { return std::make_unique<TUser>(); });
    row("parameters", [] { return std::make_unique<TCanShu>(); });
    row("backup", [] { return std::make_unique<TBackUp>(); });
    row("notebook", [] { return std::make_unique<TNotePad>(); });
}

void TestMnemonics::uniqueInEveryDialog() {
    QFETCH(DialogFactory, make);
    // The dialog is only constructed; its child widgets already exist, and captionsOf needs
    // nothing more.
    const std::unique_ptr<QDialog> dialog = make();
    const QStringList found = clashes(captionsOf(*dialog));
    // On failure, the message lists each clashing letter with its captions.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; ")));
}

void TestMnemonics::uniqueInEveryMenu() {
    TMediaMain window;
    QList<QMenu*> menus;
    QList<QPair<QString, QString>> bar;
    // The bar's entries are actions whose texts compete with each other for Alt letters.
    for (QAction* menu : window.menuBar()->actions()) {
        bar.append({menu->objectName(), menu->text()});
        if (menu->menu()) menus << menu->menu();
    }
    // Guards against an empty bar, which would pass the clash check without checking anything.
    QVERIFY(bar.size() > 1);
    QStringList found = clashes(bar);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; ")));
    // A queue: each submenu found is appended and checked on its own turn, so menus nested to any
    // depth are covered.
    while (!menus.isEmpty()) {
        const QMenu* menu = menus.takeFirst();
        QList<QPair<QString, QString>> entries;
        for (QAction* entry : menu->actions()) {
            entries.append({entry->objectName(), entry->text()});
            if (entry->menu()) menus << entry->menu();
        }
        found = clashes(entries);
        // The message starts with the menu's title to show which menu clashes.
        QVERIFY2(found.isEmpty(),
                 qPrintable(menu->title() + QStringLiteral(": ") + found.join(u"; ")));
    }
}

QTEST_MAIN(TestMnemonics)
#include "tst_mnemonics.moc"
