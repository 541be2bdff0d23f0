/*
 * Builds the main window from the menu and toolbar tables, with a picture and a two-layer title
 * below them, and routes each command to its handler. Every menu item, separator, menu and toolbar
 * button is kept in commands_ by name, and parents_ maps items to their menu. Enabling, rights and
 * the shortcut check all work through these two maps. Start-up prepares the database under guard,
 * then runs the login. Login and logout switch command states, and granted rights only ever enable
 * more commands on top of the nobody-logged-in state.
 */
#include "app/mediamain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QToolBar>

#include "admin/zhengli.h"
#include "app/aboutbox.h"
#include "app/chgpass.h"
#include "app/chinese.h"
#include "app/launcher.h"
#include "app/login.h"
#include "app/mainmenu.h"
#include "app/newdatabase.h"
#include "app/screens.h"
#include "app/titlelayout.h"
#include "core/flash.h"
#include "core/globals.h"
#include "core/guard.h"
#include "core/handover.h"
#include "core/inputmethod.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/modal.h"
#include "core/programfiles.h"
#include "core/settingsstore.h"
#include "data/account.h"

namespace {
const QString kSchoolTitle = QStringLiteral("影音资料管理系统");
}  // namespace

// The order matters. The maps must be filled by buildMenu and buildToolBar before connectCommands
// looks actions up, and the labels must exist before the title is laid out.
TMediaMain::TMediaMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TMediaMain"));
    setWindowTitle(kProgramTitle);
    resize(640, 480);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    buildMenu();
    buildToolBar();
    buildBackground();
    connectCommands();

    // Dates go into SQL and onto the screens as yyyy-MM-dd; Qt has no
    // process-wide short date format, the screens name it where they format.
    globals().handOver = QStringLiteral("系统正在初始化，请稍候...");
    splash_ = std::make_unique<TFlash>(this);
    splash_->showNow();

    const SettingsStore store;
    // The input method name is read only when the settings key exists; otherwise it stays empty.
    // The school name is read either way.
    globals().inputMethodName =
        store.keyExists() ? store.value(QStringLiteral("INPUTTYPE")).trimmed() : QString();
    globals().schoolName = store.value(QStringLiteral("SCHOOLNAME")).trimmed();

    loadBackground();
    lbSchool1->setText(kSchoolTitle);
    lbSchool2->setText(kSchoolTitle);
    layOutTitle(false);

    globals().startupLogin = true;
    setWindowTitle(kProgramTitle + QStringLiteral(" -- ") + globals().schoolName);
    // Commands needing a user are off before preparation runs, so they stay off if preparation
    // fails.
    setCommandsEnabled({"x_logout", "x_passwd", "m_yingyin", "weihu", "m_search"}, false);

    // The three steps run as one guarded unit. A failure in any of them skips the login and leaves
    // the nobody-logged-in state.
    const bool prepared = guard([] {
        globals().backupFolder = ensureParametersRow();
        ensureSystemAccount();
        ensureSearchIndexes();
    });
    if (prepared)
        guard([this] { loginCommand(); });
    else
        setNobodyLoggedIn();
    // The flag is true only for this first login, which hides the dialog's exit button. Later
    // logins from the menu show it.
    globals().startupLogin = false;
    // The splash stays up through the first login dialog and goes only after it returns.
    splash_.reset();
    // Maximising triggers resizeEvent, which lays the title out again for the full size.
    setWindowState(Qt::WindowMaximized);
}

TMediaMain::~TMediaMain() = default;

QAction* TMediaMain::command(const QString& name) const {
    return commands_.value(name);
}

bool TMediaMain::commandAllowed(const QString& name) const {
    // The walk goes from the item up through parents_. A top-level menu or toolbar button has no
    // parent entry, so the empty value ends the loop. For example, ms_man is allowed only when
    // both ms_man and m_yingyin are enabled.
    for (QString step = name; !step.isEmpty(); step = parents_.value(step)) {
        const QAction* action = commands_.value(step);
        if (!action || !action->isEnabled()) return false;
    }
    return true;
}

void TMediaMain::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("LibMainMenu"));
    QHash<QString, QMenu*> menus;
    for (const MenuEntry& entry : mainMenuEntries()) {
        QAction* action = nullptr;
        // Top-level menus are created on their own row, and the table lists each menu before its
        // items, so menus.value(entry.parent) always finds an existing menu.
        if (entry.parent.isEmpty()) {
            QMenu* menu = bar->addMenu(entry.caption);
            menu->setObjectName(entry.name);
            menus.insert(entry.name, menu);
            action = menu->menuAction();
        } else {
            QMenu* menu = menus.value(entry.parent);
            action = entry.caption == QLatin1String("-") ? menu->addSeparator()
                                                         : menu->addAction(entry.caption);
            // Only items go into parents_; menus are left out, which is what stops
            // commandAllowed's walk at the menu bar.
            parents_.insert(entry.name, entry.parent);
        }
        // Separators are also named, tagged and stored, so setItemsEnabled and enabledByRights can
        // switch them like any item.
        action->setObjectName(entry.name);
        action->setProperty(kTagProperty, entry.tag);
        if (!entry.shortcut.isEmpty())
            action->setShortcut(QKeySequence(entry.shortcut, QKeySequence::PortableText));
        commands_.insert(entry.name, action);
    }
}

void TMediaMain::buildToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMinimumHeight(26);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar::separator { width: 8px; }"));
    // The toolbar cannot be hidden: its view action is hidden and the window offers no context
    // menu.
    ToolBar1->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    for (const ToolButtonEntry& entry : toolBarEntries()) {
        if (entry.name.isEmpty()) {
            ToolBar1->addSeparator();
            continue;
        }
        QIcon icon;
        // The image number selects a normal and a disabled icon; image 2 loads tb2.png and
        // tb2d.png.
        icon.addFile(QStringLiteral(":/images/tb%1.png").arg(entry.image), QSize(), QIcon::Normal);
        icon.addFile(QStringLiteral(":/images/tb%1d.png").arg(entry.image), QSize(),
                     QIcon::Disabled);
        QAction* button = ToolBar1->addAction(icon, entry.hint);
        button->setObjectName(entry.name);
        button->setToolTip(entry.hint);
        // The button widget carries the same name as its action, so both can be found by that
        // name.
        ToolBar1->widgetForAction(button)->setObjectName(entry.name);
        commands_.insert(entry.name, button);
    }
}

void TMediaMain::buildBackground() {
    // The picture fills the client area below the menu, the toolbar lying over its top
    // edge as the cool bar did.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    // Lowering puts the client area under the toolbar among the window's children.
    client_->lower();
    QWidget* client = client_;
    imgBack = new QLabel(client);
    imgBack->setObjectName(QStringLiteral("imgBack"));
    imgBack->setScaledContents(true);
    QFont lishu;
    lishu.setFamilies({QStringLiteral("LiSu"), QStringLiteral("隶书"), QStringLiteral("STLiti"),
                       QStringLiteral("Noto Serif CJK SC")});
    lishu.setBold(true);
    // The white copy lies under the olive one, three pixels up and left: a highlight.
    lbSchool2 = new QLabel(client);
    lbSchool2->setObjectName(QStringLiteral("lbSchool2"));
    lbSchool2->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lbSchool1 = new QLabel(client);
    lbSchool1->setObjectName(QStringLiteral("lbSchool1"));
    lbSchool1->setStyleSheet(QStringLiteral("color: #808000; background: transparent;"));
    for (QLabel* label : {lbSchool2, lbSchool1}) {
        label->setFont(lishu);
        // The placeholder text is replaced with kSchoolTitle by the constructor before the first
        // layout.
        label->setText(QStringLiteral("lbSchool"));
    }
}

void TMediaMain::loadBackground() {
    const QString file = programFile(QStringLiteral("corvane.jpg"));
    QPixmap picture;
    // A missing picture is reported, leaving the background label empty; start-up continues.
    if (!picture.load(file)) {
        qCWarning(lcUi).noquote() << "background picture missing:" << file;
        Messages::info(QStringLiteral("信息提示"), QStringLiteral("corvane.jpg不存在！"));
        return;
    }
    imgBack->setPixmap(picture);
}

void TMediaMain::layOutTitle(bool onResize) {
    const QSize outer = frameGeometry().size();
    // The measuring callback applies a point size of at least 1 to both labels, resizes them to
    // fit, and reports the olive label's size. Both labels therefore always share one font.
    const auto measure = [this](int pointSize) {
        QFont font = lbSchool1->font();
        font.setPointSize(qMax(1, pointSize));
        lbSchool1->setFont(font);
        lbSchool2->setFont(font);
        lbSchool1->adjustSize();
        lbSchool2->adjustSize();
        return lbSchool1->size();
    };
    const TitleLayout layout =
        layoutTitle(outer.width(), outer.height(), lbSchool1->text(), onResize, measure);
    // resize works on the size without the frame, so the frame difference is added. For example, a
    // frame of 660x520 where the layout wants 680x520 grows the window by 20 in width.
    if (layout.window != outer) resize(size() + (layout.window - outer));
    const int menuHeight = menuBar()->sizeHint().height();
    // The client area starts below the menu bar's preferred height and covers the rest of the
    // window.
    client_->setGeometry(0, menuHeight, width(), height() - menuHeight);
    imgBack->setGeometry(layout.background);
    lbSchool1->move(layout.title);
    lbSchool2->move(layout.highlight);
    // The flag makes resizeEvent re-lay out only after this first full layout has run.
    laidOut_ = true;
}

void TMediaMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (laidOut_) layOutTitle(true);
}

void TMediaMain::setCommandsEnabled(std::initializer_list<CommandName> names, bool enabled) {
    // Every CommandName is checked at compile time against the tables, and each table name is a
    // key of commands_, so this lookup always finds an action.
    for (const CommandName name : names) commands_.value(name)->setEnabled(enabled);
}

void TMediaMain::setItemsEnabled(CommandName menu, bool enabled) {
    const QString menuName = menu;
    // Only direct items of the menu are switched, separators included; the menu's own action is
    // not.
    for (auto it = parents_.cbegin(); it != parents_.cend(); ++it)
        if (it.value() == menuName) commands_.value(it.key())->setEnabled(enabled);
}

void TMediaMain::on(CommandName command, const std::function<void()>& handler) {
    const QString name = command;
    // The action is looked up once, at connect time, and the name is captured by value for the
    // shortcut check.
    connect(commands_.value(name), &QAction::triggered, this, [this, name, handler] {
        // A shortcut reaches an item even under a disabled menu; such an item does not run.
        if (commandAllowed(name)) guard(handler);
    });
}

void TMediaMain::connectCommands() {
    const auto login = [this] { loginCommand(); };
    const auto logout = [this] { logoutCommand(); };
    // Shared lambdas bind several commands to one handler. For example, ms_find, ms_gdzc and
    // tbtYingYinF all open the catalogue view-only.
    const auto calculator = [] { startFirstAvailable(calculatorPrograms()); };
    const auto about = [this] { openAboutBox(); };
    const auto catalogue = [this] { openCatalogueAs(false); };
    const auto viewOnly = [this] { openCatalogueAs(true); };
    const auto users = [this] { openUsers(this); };
    on("x_login", login);
    on("tbtLogin", login);
    on("x_logout", logout);
    on("tbtLogout", logout);
    on("x_passwd", [this] { openChangePassword(); });
    on("x_chinese", [this] { openInputMethodChoice(); });
    on("s_datetime", [] { startFirstAvailable(dateFormatPrograms()); });
    on("s_printer", [this] { openPrinterSetup(this); });
    on("s_jsq", calculator);
    on("tbtCal", calculator);
    on("x_quit", [this] { close(); });
    on("ms_man", catalogue);
    on("tbtYingYin", catalogue);
    on("ms_find", viewOnly);
    on("ms_import", [this] { openImport(this); });
    on("ms_gdzc", viewOnly);
    on("tbtYingYinF", viewOnly);
    on("ms_printqd", [this] { openInventoryPrint(this); });
    on("N11", [this] { openInventoryPrint(this); });
    on("ms_printml", [this] { openBookFormPrint(this); });
    on("N13", [this] { openBookFormPrint(this); });
    on("ms_geren", [this] { openWorkloadPrint(this); });
    on("mw_yyleibie", [this] { openMediaTypes(this); });
    on("w_canshu", [this] { openParameters(this); });
    on("w_backup", [this] { openBackup(this); });
    on("w_zhengli", [] { w_zhengliClick(); });
    on("ms_notepad", [this] { openNotePad(this); });
    const auto labels = [this] { openSpineLabels(this); };
    const auto cards = [this] { openCatalogueCards(this); };
    on("ms_printbq", labels);
    on("N14", labels);
    on("ms_printkp", cards);
    on("N15", cards);
    const auto barcodes = [this] { openBarcodeLabels(this); };
    on("ms_printtm", barcodes);
    on("N16", barcodes);
    on("w_yonghu", users);
    on("tbtUser", users);
    on("h_help", [this] { openHelpPage(this); });
    on("h_about", about);
    on("tbtAbout", about);
}

void TMediaMain::setNobodyLoggedIn() {
    // This is the baseline that loginCommand restores before each login, so rights from an earlier
    // user never carry over.
    setCommandsEnabled({"x_passwd", "m_yingyin", "weihu"}, false);
    setCommandsEnabled({"tbtLogin"}, true);
    setCommandsEnabled({"tbtLogout", "tbtYingYin", "tbtYingYinF", "tbtUser"}, false);
    setItemsEnabled("weihu", false);
    setItemsEnabled("m_yingyin", false);
    setCommandsEnabled({"x_logout", "x_passwd"}, false);
    setCommandsEnabled({"x_quit", "x_login"}, true);
}

void TMediaMain::loginCommand() {
    setNobodyLoggedIn();
    // TLogin puts this text in its title.
    globals().handOver = QStringLiteral("影音资料管理系统");
    int result = 0;
    {
        TLogin dialog(this);
        result = Modal::show(dialog);
    }
    // The exit button means quitting the program, so the main window closes.
    if (result == TLogin::Aborted) {
        close();
        return;
    }
    // An empty code means Cancel or too many tries; the commands stay as setNobodyLoggedIn left
    // them.
    if (globals().login.code.isEmpty()) return;
    setCommandsEnabled({"x_logout", "x_passwd"}, true);
    setCommandsEnabled({"x_quit", "x_login", "m_search"}, false);
    setCommandsEnabled({"tbtLogin"}, false);
    setCommandsEnabled({"tbtLogout"}, true);
    // Rights only enable, so they add to the states set just above and never turn anything off.
    applyRights();
}

void TMediaMain::applyRights() {
    for (const QString& name : enabledByRights(grantedCodes(globals().login.code)))
        commands_.value(name)->setEnabled(true);
}

void TMediaMain::logoutCommand() {
    globals().login.code.clear();
    setCommandsEnabled({"x_logout", "x_passwd"}, false);
    setCommandsEnabled({"x_quit", "x_login"}, true);
    setCommandsEnabled({"tbtYingYin", "tbtYingYinF", "tbtUser"}, false);
    setCommandsEnabled({"m_yingyin", "weihu", "m_search"}, false);
    // Logout goes straight into a fresh login dialog, which starts by resetting to the
    // nobody-logged-in state.
    loginCommand();
}

void TMediaMain::openCatalogueAs(bool viewOnly) {
    // The shared handOver value is set before the catalogue opens, the same way loginCommand and
    // openAboutBox set it before their dialogs.
    globals().handOver = HandOver::catalogueOpening(viewOnly);
    openCatalogue(this);
}

void TMediaMain::openAboutBox() {
    globals().handOver = kProgramTitle;
    TAboutBox box(this);
    Modal::show(box);
}

void TMediaMain::openChangePassword() {
    TChgPass dialog(this);
    Modal::show(dialog);
}

void TMediaMain::openInputMethodChoice() {
    TChinese dialog(this);
    Modal::show(dialog);
}
