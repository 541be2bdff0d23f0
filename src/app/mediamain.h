#pragma once

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app/mainmenu.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class TFlash;

// The program's main window: the command menu and toolbar from which every
// screen is opened. Creating it prepares the process-wide values and a new
// database's rows and runs the start-up login.
class TMediaMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TMediaMain(QWidget* parent = nullptr);
    ~TMediaMain() override;

    // A menu (its menu-bar entry), menu item or toolbar button by name.
    QAction* command(const QString& name) const;
    // Whether a command may run now: it and every menu above it are enabled.
    bool commandAllowed(const QString& name) const;

    QLabel* imgBack = nullptr;
    QLabel* lbSchool1 = nullptr;
    QLabel* lbSchool2 = nullptr;
    QToolBar* ToolBar1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenu();
    void buildToolBar();
    void buildBackground();
    void connectCommands();
    void on(CommandName name, const std::function<void()>& handler);
    void loadBackground();
    void layOutTitle(bool onResize);
    void setCommandsEnabled(std::initializer_list<CommandName> names, bool enabled);
    void setItemsEnabled(CommandName menu, bool enabled);

    void loginCommand();
    void logoutCommand();
    void setNobodyLoggedIn();
    void applyRights();
    void openCatalogueAs(bool viewOnly);
    void openAboutBox();
    void openChangePassword();
    void openInputMethodChoice();

    QHash<QString, QAction*> commands_;
    QHash<QString, QString> parents_;  // item -> its menu
    QWidget* client_ = nullptr;
    std::unique_ptr<TFlash> splash_;
    bool laidOut_ = false;
};
